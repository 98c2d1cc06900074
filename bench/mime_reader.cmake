rq_add_bench(bench_mime_reader LIBS rq_reader_support SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ReaderBench.cpp)
rq_add_bench(bench_reader_memory LIBS rq_reader_support SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ReaderMemory.cpp)
target_compile_definitions(bench_reader_memory PRIVATE
  RQ_PYTHON_EMAIL_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/python_email_read.py")
