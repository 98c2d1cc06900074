#pragma once

#include <cstddef>
#include <string_view>

// The program's one rule for breaking text into lines: a line ends at CR, at
// LF or at CR LF, and a break at the very end adds no empty line.

// The first CR or LF at or after start; npos when there is none.
std::size_t FindLineBreak(std::string_view text, std::size_t start);

// Calls take(line) for every line of text, without its break. Lines are
// views into text: a big text is walked without a copy of its lines.
template <typename Take>
void ForEachLine(std::string_view text, Take&& take) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = FindLineBreak(text, start);
        if (end == std::string_view::npos) end = text.size();
        take(text.substr(start, end - start));
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
}
