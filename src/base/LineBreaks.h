#pragma once

#include <cstddef>
#include <string_view>

// The program's one rule for breaking text into lines: a line ends at CR, at
// LF or at CR LF, and a break at the very end adds no empty line.

// Whether text holds a CR or an LF: two memchr passes, where the library's
// search for either byte calls one per character of text.
bool HoldsLineBreak(std::string_view text);

// Finds the breaks of one text from left to right. It remembers where the
// next LF is: text broken by bare CRs (which a base64 or quoted-printable
// part may hold by the million) is then searched for an LF once, not once
// per line.
class TLineBreakFinder {
public:
    explicit TLineBreakFinder(std::string_view text) : FText(text) {}

    // The first CR or LF at or after start; npos when there is none. Each
    // start must be at or after the one before.
    std::size_t Next(std::size_t start);

private:
    std::string_view FText;
    std::size_t FLfAt = 0;  // the first LF at or after the last start, or the text's size
    bool FLfKnown = false;
};

// Calls take(line) for every line of text, without its break. Lines are
// views into text: a big text is walked without a copy of its lines.
template <typename Take>
void ForEachLine(std::string_view text, Take&& take) {
    TLineBreakFinder breaks(text);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = breaks.Next(start);
        if (end == std::string_view::npos) end = text.size();
        take(text.substr(start, end - start));
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
}
