#pragma once

#include <string>

// Bytes as readable text for failure messages: printable ASCII as it is,
// everything else as <HH>.
inline std::string Hex(const std::string& bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else {
            out += "<";
            out += Digits[b >> 4];
            out += Digits[b & 15];
            out += ">";
        }
    }
    return out;
}
