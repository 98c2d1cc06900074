rq_add_test(mime_coder_tests LIBS rq_mime SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IdCoderDecodeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdCoderEncodeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdCoderRoundTripTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdCoderGarbageTest.cpp
)
# What an independent standard decoder makes of the corpus bodies the tests decode.
target_compile_definitions(mime_coder_tests PRIVATE RQ_CODER_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/coder-data")
