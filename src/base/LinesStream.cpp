#include "base/LinesStream.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// The first CR, LF or zero byte of text at or after start, or npos. A
// decoded part comes a line at a time, a few dozen bytes a write: one pass
// eight bytes at a time costs less there than a library search for each of
// the three, as TLineBreakFinder makes them for long texts. Measured on the
// 20 MB quoted-printable read, it kept every run well inside its target,
// where the three searches did not.
std::size_t FindBreakOrZero(std::string_view text, std::size_t start) {
    static_assert(std::endian::native == std::endian::little, "the first byte found is the lowest one");
    constexpr std::uint64_t Ones = 0x0101010101010101;
    constexpr std::uint64_t Highs = 0x8080808080808080;
    // Sets the high bit of each zero byte; a byte above a zero byte may be
    // marked too, but never one below the first, which is all that is used.
    const auto zeros = [](std::uint64_t v) { return (v - Ones) & ~v & Highs; };
    std::size_t i = start;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, text.data() + i, 8);
        const std::uint64_t found = zeros(v) | zeros(v ^ (Ones * '\r')) | zeros(v ^ (Ones * '\n'));
        if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
    for (; i < text.size(); ++i)
        if (text[i] == '\r' || text[i] == '\n' || text[i] == '\0') return i;
    return std::string_view::npos;
}

}  // namespace

std::size_t TLinesStream::Write(const void* buffer, std::size_t count) {
    FWritten += static_cast<std::int64_t>(count);
    if (FEnded) return count;
    const std::string_view text(static_cast<const char*>(buffer), count);
    std::size_t start = 0;
    if (FAfterCR && !text.empty()) {
        if (text[0] == '\n') start = 1;
        FAfterCR = false;
    }
    while (start < text.size()) {
        const std::size_t end = FindBreakOrZero(text, start);
        if (end == std::string_view::npos || text[end] == '\0') {
            if (end != start) {
                TakeText(text.substr(start, end - start));
                FLineOpen = true;
            }
            FEnded = end != std::string_view::npos;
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
