#include "base/CharScan.h"

#include "base/StrUtils.h"

// Both scans look each character up in a bit set: the library's
// find_first_of searches chars once per character of text, which made
// scanning a long quoted address cost a search call per byte.
std::size_t PosOfAnyChar(const TByteSet& chars, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (chars.Contains(text[i])) return i + 1;
    return 0;
}

std::size_t PosOfCharNotIn(const TByteSet& chars, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!chars.Contains(text[i])) return i + 1;
    return 0;
}

std::size_t PosOfAnyChar(std::string_view chars, std::string_view text) { return PosOfAnyChar(TByteSet(chars), text); }

std::size_t PosOfCharNotIn(std::string_view chars, std::string_view text) {
    return PosOfCharNotIn(TByteSet(chars), text);
}

std::string StripCharsAtEnds(std::string_view chars, std::string_view text) {
    const auto first = text.find_first_not_of(chars);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(chars);
    return std::string(text.substr(first, last - first + 1));
}

std::size_t FindFrom(std::string_view sub, std::string_view text, std::size_t start, bool ignoreCase) {
    if (start == 0) start = 1;
    if (start > text.size()) return 0;
    if (ignoreCase) {
        const std::string upperText = LocaleUpperCase(text);
        const std::string upperSub = LocaleUpperCase(sub);
        return FindFrom(upperSub, upperText, start, false);
    }
    const auto p = text.find(sub, start - 1);
    return p == std::string_view::npos ? 0 : p + 1;
}

std::string AsciiLowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return result;
}
