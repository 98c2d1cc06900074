/*
 * Text helpers over byte strings: blank trimming as copies, as a view or in place, upper-casing by
 * ASCII or by a 256-entry code-page table built at compile time, integer reading, path splitting
 * and token cutting. All trimming functions share IsBlank, and the three code-page functions share
 * UpperTable, so a change to either reaches every caller. TryParseInt does all integer reading;
 * ParseIntStrict and ParseIntOrDefault only choose between raising and a fallback.
 */
#include "base/StrUtils.h"

#include <array>

#include "base/CharScan.h"
#include "base/Exceptions.h"
#include "base/FixedTexts.h"

namespace {

// Upper-case table of windows-1251: ASCII, Cyrillic and the Cyrillic
// letters of the 0x80..0xBF block.
constexpr std::array<unsigned char, 256> BuildUpperTable() {
    // Starts as the identity, so a byte no later loop names maps to itself; each loop below only
    // overrides entries.
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
    for (int i = 'a'; i <= 'z'; ++i) t[i] = static_cast<unsigned char>(i - 32);
    for (int i = 0xE0; i <= 0xFF; ++i) t[i] = static_cast<unsigned char>(i - 32);
    const unsigned char pairs[][2] = {{0x90, 0x80}, {0x83, 0x81}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D},
                                      {0x9E, 0x8E}, {0x9F, 0x8F}, {0xA2, 0xA1}, {0xBC, 0xA3}, {0xB4, 0xA5},
                                      {0xB8, 0xA8}, {0xBA, 0xAA}, {0xBF, 0xAF}, {0xB3, 0xB2}, {0xBE, 0xBD}};
    // Each pair sets the entry of its first byte to its second; a byte that appears only as a
    // second value keeps mapping to itself.
    for (const auto& p : pairs) t[p[0]] = p[1];
    return t;
}

// Built at compile time, so lookups need no initialization order and no locking.
constexpr auto UpperTable = BuildUpperTable();

// "/" on this platform; "\\" kept for paths written the Windows way. A ":"
// is an ordinary file-name character here.
bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string TrimBlanks(std::string_view text) { return std::string(TrimmedBlanks(text)); }

std::string_view TrimmedBlanks(std::string_view text) {
    // The end is trimmed first, so an all-blank text stops the second loop at once with first
    // equal to end and gives an empty view.
    std::size_t first = 0;
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    while (first < end && IsBlank(text[first])) ++first;
    return text.substr(first, end - first);
}

std::string TrimBlanksLeft(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return std::string(text.substr(i));
}

std::string TrimBlanksRight(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1])) --n;
    return std::string(text.substr(0, n));
}

// Trailing blanks are popped first, then the leading ones go in a single erase, so the remaining
// bytes are shifted only once.
void TrimBlanksInPlace(std::string& text) {
    while (!text.empty() && IsBlank(text.back())) text.pop_back();
    std::size_t lead = 0;
    while (lead < text.size() && IsBlank(text[lead])) ++lead;
    if (lead > 0) text.erase(0, lead);
}

std::string AsciiUpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = AsciiUpper(c);
    return result;
}

std::string LocaleUpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(UpperTable[static_cast<unsigned char>(c)]);
    return result;
}

char LocaleUpper(char c) { return static_cast<char>(UpperTable[static_cast<unsigned char>(c)]); }

bool LocaleSameTextIgnoreCase(std::string_view a, std::string_view b) {
    // The table maps one byte to one byte, so texts of different lengths can never match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperTable[static_cast<unsigned char>(a[i])] != UpperTable[static_cast<unsigned char>(b[i])]) return false;
    return true;
}

std::size_t TextPos(std::string_view needle, std::string_view text) {
    if (needle.empty()) return 0;
    const auto p = text.find(needle);
    // Example: needle "b" in "abc" is found at index 1 and reported as 2.
    return p == std::string_view::npos ? 0 : p + 1;
}

std::string IntToDecimal(std::int64_t value) { return std::to_string(value); }

bool TryParseInt(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // An empty digit run, as in "0x", "$" or "-", fails here.
    if (i >= text.size()) return false;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const unsigned d = HexDigitValue(text[i]);
        if (d >= static_cast<unsigned>(base)) return false;
        // The limit is checked after each digit, so the 64-bit magnitude never exceeds 0xFFFFFFFF
        // times 16 plus 15 and cannot overflow.
        magnitude = magnitude * base + d;
        // Hexadecimal covers the full 32 bits (and wraps into the sign);
        // decimal must fit the signed range.
        if (base == 16 ? magnitude > 0xFFFFFFFFull : magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull))
            return false;
    }
    // Negation in unsigned 32-bit arithmetic: "-2147483648" gives magnitude 0x80000000, which
    // negates to itself and reads back as the smallest int32; "$FFFFFFFF" gives -1.
    const auto bits = static_cast<std::uint32_t>(negative ? 0u - static_cast<std::uint32_t>(magnitude)
                                                          : static_cast<std::uint32_t>(magnitude));
    value = static_cast<std::int32_t>(bits);
    return true;
}

std::int32_t ParseIntStrict(std::string_view text) {
    std::int32_t value = 0;
    if (!TryParseInt(text, value)) throw EConvertError(FormatFixed(FixedTexts::InvalidInteger, {std::string(text)}));
    return value;
}

std::int32_t ParseIntOrDefault(std::string_view text, std::int32_t defaultValue) {
    std::int32_t value = 0;
    return TryParseInt(text, value) ? value : defaultValue;
}

// Example: "dir/sub\file.txt" gives "file.txt"; a path ending in a separator gives an empty name.
std::string NameOfPath(std::string_view path) {
    std::size_t i = path.size();
    while (i > 0 && !IsPathSeparator(path[i - 1])) --i;
    return std::string(path.substr(i));
}

// For one path, this result followed by NameOfPath's is the path again; without any separator the
// folder is empty.
std::string DirectoryOfPath(std::string_view path) {
    std::size_t i = path.size();
    while (i > 0 && !IsPathSeparator(path[i - 1])) --i;
    return std::string(path.substr(0, i));
}

std::string CutToken(std::string& text, std::string_view delimiter) {
    // An empty delimiter counts as absent. Example: "a;b;c" with ";" returns "a" and leaves "b;c";
    // the third call returns "c" and leaves text empty.
    const auto p = delimiter.empty() ? std::string::npos : text.find(delimiter);
    std::string token;
    if (p == std::string::npos) {
        token.swap(text);
    } else {
        token = text.substr(0, p);
        text.erase(0, p + delimiter.size());
    }
    return token;
}
