# Message model and reader: registries, parts, the message object, the part decoders.
list(APPEND RQ_MIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IdMessageCoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdMessageCoderUUE.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdMessageCoderXXE.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdMessageCoderMIME.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdMIMEBoundary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdMessageParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdMessage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdMessageClient.cpp
)
