#pragma once

#include <string>
#include <string_view>
#include <vector>

// The string list: one entry per line, 8-bit text.
class TStrings {
public:
    TStrings() = default;
    virtual ~TStrings() = default;
    TStrings(const TStrings&) = default;
    TStrings& operator=(const TStrings&) = default;
    // Moving hands the lines over without copying them.
    TStrings(TStrings&&) noexcept = default;
    TStrings& operator=(TStrings&&) noexcept = default;

    int LineCount() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    // Checked access: an index outside the list raises EStringListError.
    const std::string& LineAt(int index) const;
    std::string& LineAt(int index);

    // A line handed over is moved in once, not moved into a parameter first.
    void AppendLine(std::string&& line) { FItems.push_back(std::move(line)); }
    void AppendLine(const std::string& line) { FItems.push_back(line); }
    void Insert(int index, std::string line);
    void Delete(int index);
    void Clear() { FItems.clear(); }

    // Replaces the contents with the lines of another list.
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

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    const std::vector<std::string>& Items() const { return FItems; }

protected:
    std::vector<std::string> FItems;
};

class TStringList : public TStrings {};
