rq_add_test(mime_header_tests LIBS rq_mime SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HeaderListTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EMailAddressTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EncodedWordDecodeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeaderEncodeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeaderRandomTest.cpp
)
