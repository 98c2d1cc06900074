/*
 * Renders bytes as a quoted C++ literal, one byte at a time, so that a failing test shows control
 * and non-ASCII bytes readably.
 */
#include "BytePrinter.h"

std::string Escaped(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out = "\"";
    // Reading each byte as unsigned char keeps values of 128 and up positive, so they reach the
    // \xHH branch.
    for (unsigned char c : bytes) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c >= 127) {
            out += "\\x";
            // High nibble, then low: byte 0xFC gives Digits[15] and Digits[12], so "\xFC".
            out += Digits[c >> 4];
            out += Digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + '"';
}
