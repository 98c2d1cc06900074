# rq_add_test(mime_header_tests LIBS rq_mime SOURCES ...)
