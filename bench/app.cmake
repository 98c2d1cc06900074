# rq_add_bench(...) lines for this area. The window benchmarks need Qt.
if(RQ_BUILD_APP)
  rq_add_bench(bench_log_view LIBS rq_app SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LogViewBench.cpp)
  target_include_directories(bench_log_view PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
endif()
