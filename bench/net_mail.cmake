rq_add_bench(bench_lines LIBS rq_mail rq_net SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LinesBench.cpp)
