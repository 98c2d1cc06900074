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
            FPending.append(text.substr(start));
            break;
        }
        TakeLine(text.substr(start, end - start));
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

void TLinesStream::TakeLine(std::string_view rest) {
    if (FPending.empty()) {
        FLines.AppendLine(std::string(rest));
        return;
    }
    // The pending buffer stays for the next line; the list gets a line of
    // its exact size.
    FPending.append(rest);
    FLines.AppendLine(FPending);
    FPending.clear();
}

void TLinesStream::Finish() {
    if (!FPending.empty()) FLines.AppendLine(FPending);
    FPending.clear();
}
