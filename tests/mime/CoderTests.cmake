# rq_add_test(mime_coder_tests LIBS rq_mime SOURCES ...)
