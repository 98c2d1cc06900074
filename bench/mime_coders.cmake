rq_add_bench(bench_mime_coders LIBS rq_mime SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MimeCodersBench.cpp)
