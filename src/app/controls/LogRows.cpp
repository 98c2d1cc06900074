/*
 * Wraps a line by walking its bytes once and summing per-byte widths from a 256-entry table. Wrap
 * calls back with the start of each new row. CountRows counts those callbacks and RowStarts
 * collects them, while WidthOf and OffsetAt measure and hit-test a row with the same table, so all
 * of them agree with one another.
 */
#include "app/controls/LogRows.h"

#include "base/CharScan.h"

namespace {

// The blank after a leading "> " or "< " is no place to break.
bool IsMarkBlank(std::string_view line, std::size_t i) {
    // Only a blank at index 1 after a leading > or < counts, and only when something follows it,
    // so "> x" never breaks between the mark and x.
    return i == 1 && line.size() > 2 && (line[0] == '>' || line[0] == '<');
}

}  // namespace

template <class OnRow>
void TLogRows::Wrap(std::string_view line, OnRow onRow) const {
    std::size_t rowStart = 0;
    std::size_t breakAt = 0;  // where a row may begin after a blank; none while <= rowStart
    float width = 0;
    float widthAfterBreak = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        const float advance = FAdvances[b];
        // A blank never starts a break here; it only records that the next row may begin after it.
        // Because of this, trailing blanks hang past the width.
        if (IsBlankOrTab(line[i]) && !IsMarkBlank(line, i)) {
            width += advance;
            breakAt = i + 1;
            widthAfterBreak = 0;
            continue;
        }
        // Example: width 4, every byte 1 wide, "ab cd". The blank sets breakAt 3, and "c" fits at
        // width 4. "d" overflows, so the row restarts at 3 with width 1 and onRow(3) is called.
        // The loop runs again when the rest of the word still does not fit.
        while (width + advance > FWidth && i > rowStart) {
            if (breakAt > rowStart) {
                rowStart = breakAt;
                width = widthAfterBreak;
            } else {
                // With no blank in this row, the break falls before byte i. The check i > rowStart
                // then stops the loop, so a single byte wider than the row still gets a row of its
                // own.
                rowStart = i;
                width = 0;
            }
            onRow(rowStart);
        }
        width += advance;
        widthAfterBreak += advance;
    }
}

std::size_t TLogRows::CountRows(std::string_view line) const {
    // Starts at 1 because Wrap reports only the rows after the first; an empty line therefore
    // takes one row.
    std::size_t rows = 1;
    Wrap(line, [&rows](std::size_t) { ++rows; });
    return rows;
}

std::vector<std::uint32_t> TLogRows::RowStarts(std::string_view line) const {
    std::vector<std::uint32_t> starts{0};
    Wrap(line, [&starts](std::size_t start) { starts.push_back(static_cast<std::uint32_t>(start)); });
    return starts;
}

float TLogRows::WidthOf(std::string_view line, std::size_t from, std::size_t to) const {
    float width = 0;
    for (std::size_t i = from; i < to; ++i) width += FAdvances[static_cast<unsigned char>(line[i])];
    return width;
}

std::size_t TLogRows::OffsetAt(std::string_view line, std::size_t from, std::size_t to, float x) const {
    float left = 0;
    for (std::size_t i = from; i < to; ++i) {
        const float advance = FAdvances[static_cast<unsigned char>(line[i])];
        // Returns the byte whose midpoint lies right of x. Example: bytes 8 wide, x 11: byte 0's
        // midpoint is 4, byte 1's is 12, so from+1. A negative x gives from.
        if (x < left + advance / 2) return i;
        left += advance;
    }
    return to;
}
