rq_add_bench(bench_writer_memory LIBS rq_writer_support SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WriterMemory.cpp)
target_compile_definitions(bench_writer_memory PRIVATE
  RQ_PYTHON_EMAIL_WRITE_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/python_email_write.py")
