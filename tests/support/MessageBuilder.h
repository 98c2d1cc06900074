#pragma once

#include <cstddef>
#include <string>

// Plain .eml texts of the shapes the benchmarks and tests read (turn them
// into the stored form with EmlToRawMessage). Contents are repeatable.

// A short text part and one attachment of the given size, base64 in lines of
// 76 characters.
std::string MessageWithBase64Attachment(std::size_t attachmentBytes);
// A multipart message of count small parts: short text parts, and every
// attachmentEvery-th part (0: none) a small base64 attachment.
std::string MessageWithSmallParts(int count, int attachmentEvery);
// A single-part quoted-printable text of about the given encoded size:
// windows-1251 letters as escapes, soft line breaks, lines starting with ".".
std::string MessageWithQuotedPrintableBody(std::size_t encodedBytes);
// A plain message whose body is text of about the given size: lines of
// windows-1251 letters and ASCII words, some starting with ".".
std::string MessageWithTextBody(std::size_t bodyBytes);
// A multipart message of count text parts, each of about partBytes of such
// lines.
std::string MessageWithTextParts(int count, std::size_t partBytes);
