# What reads a stored message for the tests, the benchmarks and rq-dump.
add_library(rq_reader_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/../support/MessageBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/MessageDump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/Sha256.cpp
)
target_include_directories(rq_reader_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../support)
target_link_libraries(rq_reader_support PUBLIC rq_mail rq_mime)

# The developer's dump tool: built with the tests, never installed.
add_executable(rq-dump ${CMAKE_CURRENT_LIST_DIR}/../tools/RqDump.cpp)
target_link_libraries(rq-dump PRIVATE rq_reader_support)

rq_add_test(mime_message_tests LIBS rq_reader_support SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MessageCoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessagePartsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageReaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReaderFixturesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CorpusTest.cpp
)
target_compile_definitions(mime_message_tests PRIVATE RQ_DUMP_TOOL="$<TARGET_FILE:rq-dump>")
add_dependencies(mime_message_tests rq-dump)
