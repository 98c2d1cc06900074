# Header list, addresses, encoded words, header encoding.
list(APPEND RQ_MIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MimeBuildStamp.cpp
)
