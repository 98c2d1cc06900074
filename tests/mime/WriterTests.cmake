# Helpers of the writer's tests that the benchmarks use too.
add_library(rq_writer_support STATIC
  ${PROJECT_SOURCE_DIR}/tests/support/WriterSupport.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/RoundTripMessages.cpp
)
target_include_directories(rq_writer_support PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(rq_writer_support PUBLIC rq_reader_support)

rq_add_test(mime_writer_tests LIBS rq_mime rq_writer_support SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MessageEncoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageWriterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriterRoundTripTest.cpp
)
# The script that reads written messages with Python's email package.
target_compile_definitions(mime_writer_tests PRIVATE
  RQ_EMAIL_CHECK_SCRIPT="${PROJECT_SOURCE_DIR}/tests/tools/email_package_check.py")
