rq_add_bench(bench_mime_headers LIBS rq_mime SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/HeaderBench.cpp)
