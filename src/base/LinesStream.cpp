#include "base/LinesStream.h"

#include "base/LineBreaks.h"

std::size_t TLinesStream::Write(const void* buffer, std::size_t count) {
    FWritten += static_cast<std::int64_t>(count);
    if (FEnded) return count;
    std::string_view text(static_cast<const char*>(buffer), count);
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        text = text.substr(0, nul);
        FEnded = true;
    }
    TLineBreakFinder breaks(text);
    std::size_t start = 0;
    if (FAfterCR && !text.empty()) {
        if (text[0] == '\n') start = 1;
        FAfterCR = false;
    }
    while (start < text.size()) {
        const std::size_t end = breaks.Next(start);
        if (end == std::string_view::npos) {
            TakeText(text.substr(start));
            FLineOpen = true;
            break;
        }
        TakeText(text.substr(start, end - start));
        FLineOpen = false;
        start = end + 1;
        if (text[end] == '\r') {
            if (start == text.size())
                FAfterCR = true;
            else if (text[start] == '\n')
                ++start;
        }
    }
    return count;
}

void TLinesStream::TakeText(std::string_view text) {
    if (FLineOpen)
        FLines.AppendToLastLine(text);
    else
        FLines.AppendLine(text);
}
