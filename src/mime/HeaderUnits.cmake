# Header list, addresses, encoded words, header encoding, header charsets, Japanese text.
list(APPEND RQ_MIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IdHeaderList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdEMailAddress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdCoderHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeaderCharset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JisConverters.cpp
)
