#pragma once

#include <cstddef>
#include <string>

// Plain .eml texts of the shapes a hostile sender would use to make the
// reader (or the writer, writing such a message back) spend time that grows
// faster than the message. Each takes a count of the repeated item and gives
// a message whose size grows in step with it; turn them into the stored form
// with EmlToRawMessage.

// A base64 text part whose decoded text holds count lines "line" ended by a bare CR.
std::string MessageWithBareCrLines(std::size_t count);
// A Subject of count encoded words, one per folded header line, "=?ISO" and
// "=?WINDOWS" words taking turns; each decodes to "w".
std::string MessageWithEncodedWordSubject(std::size_t count);
// A To header holding one address whose quoted local part is count "["
// characters, folded over lines of 76.
std::string MessageWithLongQuotedLocalPart(std::size_t count);
// A multipart message whose boundary parameter is count characters long,
// folded over lines of 76, and whose preamble is count short lines.
std::string MessageWithLongBoundaryAndPreamble(std::size_t count);
// A Subject folded over count continuation lines.
std::string MessageWithFoldedSubject(std::size_t count);
// The usual fields first, then count header lines of names of their own:
// every field written back changes a line in front of all of them.
std::string MessageWithManyHeaderLines(std::size_t count);
