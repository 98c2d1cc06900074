#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/GrowingBytes.h"

// The string list: one entry per line, 8-bit text. The lines lie one after
// another in a single block, with the end of each noted in a second: a
// decoded text of a quarter million lines is two blocks, not a quarter
// million strings, and costs little more memory than its bytes. A line is
// handed out as a view, valid until the list next changes.
class TStrings {
public:
    class TIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        TIterator(const TStrings& list, std::size_t index) : FList(&list), FIndex(index) {}
        std::string_view operator*() const { return FList->Line(FIndex); }
        TIterator& operator++() {
            ++FIndex;
            return *this;
        }
        bool operator==(const TIterator& other) const { return FIndex == other.FIndex; }
        bool operator!=(const TIterator& other) const { return FIndex != other.FIndex; }

    private:
        const TStrings* FList;
        std::size_t FIndex;
    };

    TStrings() = default;
    virtual ~TStrings() = default;
    TStrings(const TStrings&) = default;
    // A copy that runs out of memory leaves the list as it was.
    TStrings& operator=(const TStrings& other);
    // Moving hands the lines over without copying them.
    TStrings(TStrings&&) noexcept = default;
    TStrings& operator=(TStrings&&) noexcept = default;

    int LineCount() const { return static_cast<int>(FEnds.Size()); }
    bool IsEmpty() const { return FEnds.Empty(); }
    // Checked access: an index outside the list raises EStringListError.
    std::string_view LineAt(int index) const;
    void SetLine(int index, std::string_view text);

    void AppendLine(std::string_view line);
    // Lengthens the last line; on an empty list it starts the first one.
    void AppendToLastLine(std::string_view text);
    void Insert(int index, std::string_view line);
    // Puts every line of another list in front of the line at index.
    void InsertLines(int index, const TStrings& lines);
    void Delete(int index);
    // Deletes count lines from index on.
    void DeleteLines(int index, int count);
    // Empties the list and gives its memory back.
    void Clear();
    // For a list whose lines are complete: gives back what its blocks
    // reserved for lines that did not come (see TGrowingBytes::ShrinkToFit).
    void ShrinkToFit();

    // Replaces the contents with the lines of another list; as the copy
    // assignment, a copy that fails leaves the list as it was.
    void CopyFrom(const TStrings& source);
    // Appends every line of another list, in order.
    void AppendAll(const TStrings& source);
    // Every line followed by CR LF, the last one included.
    std::string JoinLines() const;
    // Replaces the contents with the lines of a text broken at CR, LF or
    // CR LF; a final line break adds no empty line.
    void SplitLines(std::string_view text);
    // The items joined by ","; an item holding a character up to the blank,
    // a comma or a double quote is quoted, inner double quotes doubled.
    std::string JoinWithCommas() const;
    // Creates or replaces the file (as WriteFileReplacing does) and writes
    // JoinLines() to it.
    void WriteToFile(const std::string& path) const;
    // Index of the first line equal to text without regard to case, or -1.
    int IndexOf(std::string_view text) const;

    TIterator begin() const { return {*this, 0}; }
    TIterator end() const { return {*this, FEnds.Size()}; }
    // Every line as a string of its own.
    std::vector<std::string> Items() const;

protected:
    std::size_t StartOf(std::size_t index) const { return index == 0 ? 0 : FEnds[index - 1]; }
    std::string_view Line(std::size_t index) const {
        return FText.View().substr(StartOf(index), FEnds[index] - StartOf(index));
    }

private:
    // Moves the ends of the lines from index on by delta bytes.
    void ShiftEnds(std::size_t index, std::ptrdiff_t delta);

    TGrowingBytes FText;               // every line's bytes, back to back
    TGrowingArray<std::size_t> FEnds;  // where each line's bytes end in FText
};

class TStringList : public TStrings {};
