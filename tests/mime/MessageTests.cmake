rq_add_test(mime_message_tests LIBS rq_mime SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MessageCoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessagePartsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageTest.cpp
)
