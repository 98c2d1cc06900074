# Content coders: base64, quoted-printable, UUE, XXE.
list(APPEND RQ_MIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IdCoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdCoder3to4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdCoderMIME.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdCoderQuotedPrintable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdCoderUUE.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdCoderXXE.cpp
)
