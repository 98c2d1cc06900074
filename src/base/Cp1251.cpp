#include "base/Cp1251.h"

#include <array>

namespace {

// Unicode of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
constexpr char16_t HighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// Every byte's character in one table: a big text is turned with one look-up
// a byte and no branch on what the text holds.
constexpr std::array<char16_t, 256> UnicodeOfByte = [] {
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        if (b < 0x80)
            table[b] = static_cast<char16_t>(b);
        else if (b >= 0xC0)
            table[b] = static_cast<char16_t>(0x0410 + (b - 0xC0));
        else
            table[b] = HighHalf[b - 0x80];
    }
    return table;
}();

char16_t ToUnicode(unsigned char b) { return UnicodeOfByte[b]; }

char FromUnicode(char16_t c) {
    if (c < 0x80) return static_cast<char>(c);
    if (c >= 0x0410 && c <= 0x044F) return static_cast<char>(0xC0 + (c - 0x0410));
    for (int i = 0; i < 64; ++i)
        if (HighHalf[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::u16string AnsiToUnicode(std::string_view ansi) {
    std::u16string result(ansi.size(), u'\0');
    AnsiToUnicodeInto(ansi, result.data());
    return result;
}

void AnsiToUnicodeInto(std::string_view ansi, char16_t* out) {
    for (std::size_t i = 0; i < ansi.size(); ++i) out[i] = ToUnicode(static_cast<unsigned char>(ansi[i]));
}

std::string UnicodeToAnsi(std::u16string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A surrogate pair is one character outside the code page: one "?".
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
        result += FromUnicode(c);
    }
    return result;
}
