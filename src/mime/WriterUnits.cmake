# Writing side: message encoders and the message writer.
list(APPEND RQ_MIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IdMessageEncoder.cpp
)
list(APPEND RQ_MIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IdMessageWriter.cpp
)
