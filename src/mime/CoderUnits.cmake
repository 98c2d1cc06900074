# Content coders: base64, quoted-printable, UUE, XXE.
list(APPEND RQ_MIME_SOURCES
)
