#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/CharScan.h"
#include "base/Strings.h"

// Inserts breakText at the fold points of line so that no piece passes
// maxColumn where a fold is possible: after the last break character outside
// double quotes. Folds already in the line (breakText itself) are kept and
// restart the column count.
std::string WrapHeaderLine(std::string_view line, std::string_view breakText, const TByteSet& breakChars,
                           int maxColumn);

// The physical lines of one header line whose text may hold line breaks (CR
// LF, a bare CR or a bare LF): a piece that does not begin with a blank or
// TAB gets a blank in front, so that it continues the header instead of
// starting one; trailing blanks go, and pieces of blanks only are dropped.
TStringList HeaderLinePieces(std::string_view text);

// The header lines of a message or of one part, one entry per physical line.
// Values are looked up by name without regard to case, unfolded on reading
// and folded on writing.
class TIdHeaderList : public TStringList {
public:
    std::string Separator = ": ";
    bool CaseSensitiveNames = false;
    bool UnfoldOnRead = true;
    bool FoldOnWrite = true;
    int FoldWidth = 78;

    // The unfolded, trimmed value of the first line with that name; "" when absent.
    std::string ReadValue(std::string_view name) const;
    // Replaces the first header of that name (or appends it), folded; an
    // empty value deletes the header with its continuation lines.
    void WriteValue(std::string_view name, std::string_view value);

    int FindName(std::string_view name) const;
    // FindName for each name, in one walk over the lines.
    std::vector<int> FindNames(const std::vector<std::string_view>& names) const;
    // WriteValue for each (name, value) in turn, the names found in one walk
    // over the lines instead of one walk each.
    void WriteValues(const std::vector<std::pair<std::string_view, std::string>>& values);
    // Raises EStringListError for an index outside the list.
    std::string NameOfLine(int index) const;
    // "" for an index outside the list.
    std::string ValueOfLine(int index) const;
    void RemoveContinuationLines(int index);
    void ReplaceFolded(std::string_view text, int index);
    TStringList SplitFolded(std::string_view text) const;

private:
    bool LineHasName(std::string_view line, std::string_view name, std::string_view separator) const;
    void WriteValueAt(int index, std::string_view name, std::string_view value);
    bool IsContinuationLine(int index) const;
    std::string NameSeparator() const;
    std::size_t NameLengthOf(std::string_view line, std::string_view separator) const;
};

// Values of a header list read by name, the lines holding the names asked
// for found in one walk: a header folded over a million lines would
// otherwise be walked once for every value. The list must not change, and
// the names must stay, while this is in use.
class TIdHeaderValues {
public:
    TIdHeaderValues(const TIdHeaderList& headers, std::initializer_list<std::string_view> names);
    // As the list's ReadValue; a name not given at the start costs a walk of its own.
    std::string ReadValue(std::string_view name) const;

private:
    const TIdHeaderList& FHeaders;
    std::vector<std::string_view> FNames;
    std::vector<int> FLines;
};
