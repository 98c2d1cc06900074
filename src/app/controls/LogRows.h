#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Breaks a log line into the rows it takes at a given width, in one pass
// over its bytes: a row ends after a blank where the next word does not fit,
// or anywhere in a word longer than a row. Blanks may hang past the edge.
// The blank of a "> " or "< " mark keeps the mark with what follows. The
// log's text is 8-bit, one character per byte, so the width of every byte
// is known beforehand: no text layout per line, however long it is.
class TLogRows {
public:
    using TAdvances = std::array<float, 256>;

    TLogRows() = default;
    TLogRows(const TAdvances& advances, float width) : FAdvances(advances), FWidth(width) {}

    // The rows the line takes: at least one.
    std::size_t CountRows(std::string_view line) const;
    // Where each row begins; the first at 0.
    std::vector<std::uint32_t> RowStarts(std::string_view line) const;
    // The width of the line's bytes from..to.
    float WidthOf(std::string_view line, std::size_t from, std::size_t to) const;
    // The byte offset within from..to nearest to x, counted from `from`'s left edge.
    std::size_t OffsetAt(std::string_view line, std::size_t from, std::size_t to, float x) const;
    const TAdvances& Advances() const { return FAdvances; }

private:
    template <class OnRow>
    void Wrap(std::string_view line, OnRow onRow) const;

    TAdvances FAdvances{};
    float FWidth = 1;
};
