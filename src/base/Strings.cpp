/*
 * Keeps the string list as two blocks: the bytes of all lines back to back, and the offset where
 * each line ends. Line i runs from the end of line i - 1 (0 for the first) to its own end. Every
 * edit changes the text block and then moves the ends of the later lines by the change in length,
 * and a checked index that is out of range raises EStringListError naming it. The conversions join
 * the lines with CR LF or commas, split a text back into lines and write the list to a file.
 */
#include "base/Strings.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/FileUtils.h"
#include "base/FixedTexts.h"
#include "base/LineBreaks.h"
#include "base/StrUtils.h"
#include "base/Streams.h"

namespace {

[[noreturn]] void RaiseListIndex(int index) {
    throw EStringListError(FormatFixed(FixedTexts::ListIndexError, {IntToDecimal(index)}));
}

// True for an item holding a byte from 0 to 32, a comma or a double quote; the cast leaves bytes
// above 127 unquoted, and an empty item needs no quotes.
bool NeedsCommaQuotes(std::string_view item) {
    return std::any_of(item.begin(), item.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 32 || c == ',' || c == '"'; });
}

}  // namespace

TStrings& TStrings::operator=(const TStrings& other) {
    // Both blocks are copied before either is given up: copying one over
    // the other in turn could leave the old line ends over the new text.
    if (&other != this) *this = TStrings(other);
    return *this;
}

std::string_view TStrings::LineAt(int index) const {
    if (index < 0 || index >= LineCount()) RaiseListIndex(index);
    return Line(static_cast<std::size_t>(index));
}

// A negative delta cast to unsigned wraps around, and the wrapping addition then subtracts it: an
// end of 8 moved by -3 becomes 5.
void TStrings::ShiftEnds(std::size_t index, std::ptrdiff_t delta) {
    if (delta == 0) return;
    for (std::size_t i = index; i < FEnds.Size(); ++i) FEnds[i] += static_cast<std::size_t>(delta);
}

void TStrings::SetLine(int index, std::string_view text) {
    if (index < 0 || index >= LineCount()) RaiseListIndex(index);
    const auto i = static_cast<std::size_t>(index);
    const std::size_t start = StartOf(i);
    const std::size_t length = FEnds[i] - start;
    FText.Replace(start, length, text);
    ShiftEnds(i, static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(length));
}

// Each edit takes the room for the line ends first: an edit that fails for
// want of memory then leaves the list as it was.

void TStrings::AppendLine(std::string_view line) {
    FEnds.Reserve(FEnds.Size() + 1);
    FText.Append(line);
    FEnds.PushBack(FText.Size());
}

void TStrings::AppendToLastLine(std::string_view text) {
    if (FEnds.Empty()) {
        AppendLine(text);
        return;
    }
    FText.Append(text);
    FEnds.Back() = FText.Size();
}

void TStrings::Insert(int index, std::string_view line) {
    if (index < 0 || index > LineCount()) RaiseListIndex(index);
    const auto i = static_cast<std::size_t>(index);
    const std::size_t start = StartOf(i);
    FEnds.Reserve(FEnds.Size() + 1);
    FText.Replace(start, 0, line);
    // Shifting before the new end goes in moves the old line i and those after it: ends {3, 8}
    // with "ab" inserted at 1 become {3, 10}, then {3, 5, 10}.
    ShiftEnds(i, static_cast<std::ptrdiff_t>(line.size()));
    const std::size_t end = start + line.size();
    FEnds.Insert(i, &end, 1);
}

void TStrings::InsertLines(int index, const TStrings& lines) {
    if (index < 0 || index > LineCount()) RaiseListIndex(index);
    // The source's bytes and ends would change while they are being read, so a list inserted into
    // itself goes in as a copy.
    if (&lines == this) {
        const TStrings copy = lines;
        InsertLines(index, copy);
        return;
    }
    const auto i = static_cast<std::size_t>(index);
    const std::size_t start = StartOf(i);
    FEnds.Reserve(FEnds.Size() + lines.FEnds.Size());
    FText.Replace(start, 0, lines.FText.View());
    ShiftEnds(i, static_cast<std::ptrdiff_t>(lines.FText.Size()));
    FEnds.Insert(i, lines.FEnds.Data(), lines.FEnds.Size());
    // The inserted ends count from the start of their own text, and adding start places them: ends
    // {2, 5} put in at byte 3 become {5, 8}.
    for (std::size_t k = 0; k < lines.FEnds.Size(); ++k) FEnds[i + k] += start;
}

void TStrings::Delete(int index) { DeleteLines(index, 1); }

void TStrings::DeleteLines(int index, int count) {
    // Tested before the index, so a count of 0 or less deletes nothing, even for an index outside
    // the list.
    if (count <= 0) return;
    if (index < 0 || index >= LineCount()) RaiseListIndex(index);
    // The error names the first line that is not there: index + count - 1
    // may lie beyond what an int holds.
    if (count > LineCount() - index) RaiseListIndex(LineCount());
    const auto first = static_cast<std::size_t>(index);
    const std::size_t last = first + static_cast<std::size_t>(count);  // one past the last deleted
    const std::size_t start = StartOf(first);
    const std::size_t length = FEnds[last - 1] - start;
    FText.Replace(start, length, {});
    FEnds.Erase(first, last - first);
    ShiftEnds(first, -static_cast<std::ptrdiff_t>(length));
}

void TStrings::Clear() {
    FText.Clear();
    FEnds.Clear();
}

void TStrings::ShrinkToFit() {
    FText.ShrinkToFit();
    FEnds.ShrinkToFit();
}

void TStrings::CopyFrom(const TStrings& source) {
    if (&source != this) *this = source;
}

void TStrings::AppendAll(const TStrings& source) {
    // Appending a list to itself reads the lines as they were.
    const std::size_t count = source.FEnds.Size();
    const std::size_t offset = FText.Size();
    FEnds.Reserve(FEnds.Size() + count);
    FText.Append(source.FText.View());
    // Each source end is moved past the old text: ends {3, 8} appended to themselves add {11, 16}.
    for (std::size_t i = 0; i < count; ++i) FEnds.PushBack(source.FEnds[i] + offset);
}

std::string TStrings::JoinLines() const {
    std::string result;
    // Two bytes per line for CR LF make the room exact.
    result.reserve(FText.Size() + 2 * FEnds.Size());
    for (std::string_view line : *this) {
        result += line;
        result += "\r\n";
    }
    return result;
}

void TStrings::SplitLines(std::string_view text) {
    if (FText.Holds(text.data())) {
        // A line of this list: clearing would free it before it is read.
        const std::string own(text);
        SplitLines(own);
        return;
    }
    Clear();
    FText.Reserve(text.size());
    ForEachLine(text, [this](std::string_view line) { AppendLine(line); });
}

std::vector<std::string> TStrings::Items() const {
    std::vector<std::string> items;
    items.reserve(FEnds.Size());
    for (std::string_view line : *this) items.emplace_back(line);
    return items;
}

std::string TStrings::JoinWithCommas() const {
    std::string result;
    // Items are joined with no blanks: lines "a", "" and "b c" give a,,"b c", and say "hi" becomes
    // "say ""hi""".
    for (std::size_t i = 0; i < FEnds.Size(); ++i) {
        if (i > 0) result += ',';
        const std::string_view item = Line(i);
        if (!NeedsCommaQuotes(item)) {
            result += item;
            continue;
        }
        result += '"';
        for (char c : item) {
            if (c == '"') result += '"';
            result += c;
        }
        result += '"';
    }
    return result;
}

void TStrings::WriteToFile(const std::string& path) const {
    const std::string text = JoinLines();
    // The whole text is built before the file is touched, and its length goes along as the size to
    // be written.
    WriteFileReplacing(
        path, [&text](TStream& file) { file.WriteBytes(text); }, text.size());
}

int TStrings::IndexOf(std::string_view text) const {
    for (int i = 0; i < LineCount(); ++i)
        if (LocaleSameTextIgnoreCase(Line(static_cast<std::size_t>(i)), text)) return i;
    return -1;
}
