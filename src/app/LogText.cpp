/*
 * Keeps log lines in one CR LF-terminated string, with each line's start offset.
 */
#include "LogText.h"

void TLogText::AppendLine(std::string_view line) {
    FLineStarts.push_back(FBytes.size());
    FBytes.append(line).append("\r\n");
}

void TLogText::Clear() {
    FBytes.clear();
    // Clearing also gives the memory back, which matters after a log of about a million lines.
    FBytes.shrink_to_fit();
    FLineStarts.clear();
    FLineStarts.shrink_to_fit();
}

std::string_view TLogText::LineAt(std::size_t index) const {
    const std::size_t start = FLineStarts.at(index);
    const std::size_t end = index + 1 < FLineStarts.size() ? FLineStarts[index + 1] : FBytes.size();
    return std::string_view(FBytes).substr(start, end - start - 2);
}
