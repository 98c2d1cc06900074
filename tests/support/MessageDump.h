#pragma once

#include <string>
#include <string_view>

class TIdMessage;
class Exception;

// A plain .eml text as the program stores a fetched message: every line
// (broken at CR LF, CR or LF) followed by CR LF, a line beginning with "."
// given a second one, then the line ".".
std::string EmlToRawMessage(std::string_view eml);

// One JSON object describing a message as read: its header properties, the
// Body lines and every part in order (class, ContentType, ContentTransfer;
// for attachments ContentDisposition, FileName, the size and SHA-256 of the
// stored file; for text parts the lines), and, when failure is given, the
// exception's class and message. Bytes 0x80 and above are written as \u00XX
// escapes so that any byte survives unchanged.
std::string DumpMessage(const TIdMessage& message, const Exception* failure);

// Reads raw (the stored form) through TIdMessage::ParseFromStream and dumps
// what was read, the failure included.
std::string ParseAndDump(std::string_view raw);
