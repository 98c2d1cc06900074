#pragma once

// Character classes and scans over 8-bit text: the small searches the
// header and address code is built from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A set of 8-bit characters: the break characters of the folding routine and
// the character classes of the header coder.
class TByteSet {
public:
    constexpr TByteSet() = default;
    constexpr explicit TByteSet(std::string_view chars) {
        for (char c : chars) Include(static_cast<unsigned char>(c));
    }
    // Every byte from first through last.
    static constexpr TByteSet Range(unsigned char first, unsigned char last) {
        TByteSet set;
        for (unsigned b = first; b <= last; ++b) set.Include(static_cast<unsigned char>(b));
        return set;
    }

    constexpr void Include(unsigned char b) { FBits[b >> 6] |= std::uint64_t{1} << (b & 63); }
    constexpr bool Contains(unsigned char b) const { return (FBits[b >> 6] >> (b & 63)) & 1; }
    constexpr bool Contains(char c) const { return Contains(static_cast<unsigned char>(c)); }
    constexpr TByteSet operator|(const TByteSet& other) const {
        TByteSet set;
        for (std::size_t i = 0; i < FBits.size(); ++i) set.FBits[i] = FBits[i] | other.FBits[i];
        return set;
    }

private:
    std::array<std::uint64_t, 4> FBits{};
};

// Any character whose code is at most that of the blank (32).
constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
// The blank or TAB only.
constexpr bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The hexadecimal digits as they are written: upper case.
inline constexpr char HexDigits[] = "0123456789ABCDEF";
// What HexDigitValue gives for a byte that is no hexadecimal digit.
inline constexpr unsigned char NotHex = 0xFF;

namespace CharScanDetail {
constexpr std::array<unsigned char, 256> MakeHexValues() {
    std::array<unsigned char, 256> values{};
    for (int b = 0; b < 256; ++b) {
        values[b] = NotHex;
        if (b >= '0' && b <= '9') values[b] = static_cast<unsigned char>(b - '0');
        if (b >= 'A' && b <= 'F') values[b] = static_cast<unsigned char>(b - 'A' + 10);
        if (b >= 'a' && b <= 'f') values[b] = static_cast<unsigned char>(b - 'a' + 10);
    }
    return values;
}
// One table look-up per digit: 8-bit text in quoted-printable has an escape
// every third byte.
inline constexpr std::array<unsigned char, 256> HexValues = MakeHexValues();
}  // namespace CharScanDetail

// The value of a hexadecimal digit of either case; NotHex for any other byte.
constexpr unsigned char HexDigitValue(unsigned char b) { return CharScanDetail::HexValues[b]; }
constexpr unsigned char HexDigitValue(char c) { return HexDigitValue(static_cast<unsigned char>(c)); }

// Smallest position (from 1) in text of any of the characters; 0 when none occurs.
std::size_t PosOfAnyChar(std::string_view chars, std::string_view text);
std::size_t PosOfAnyChar(const TByteSet& chars, std::string_view text);
// Position (from 1) of the first character of text that is not among chars;
// 0 when there is none (an empty text included).
std::size_t PosOfCharNotIn(std::string_view chars, std::string_view text);
std::size_t PosOfCharNotIn(const TByteSet& chars, std::string_view text);
// text without the characters of chars at either end.
std::string StripCharsAtEnds(std::string_view chars, std::string_view text);
// Position (from 1) of the first occurrence of sub that begins at or after
// start; 0 when none, or when start lies beyond the end. Start 0 counts as 1.
// With ignoreCase both are compared in the locale's upper case.
std::size_t FindFrom(std::string_view sub, std::string_view text, std::size_t start, bool ignoreCase);
// Lower case of the ASCII letters A..Z only; every other byte stays.
std::string AsciiLowerCase(std::string_view text);
