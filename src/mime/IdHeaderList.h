#pragma once

#include <string>
#include <string_view>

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
    // Raises EStringListError for an index outside the list.
    std::string NameOfLine(int index) const;
    // "" for an index outside the list.
    std::string ValueOfLine(int index) const;
    void RemoveContinuationLines(int index);
    void ReplaceFolded(std::string_view text, int index);
    TStringList SplitFolded(std::string_view text) const;

private:
    bool IsContinuationLine(int index) const;
    std::string NameSeparator() const;
    std::size_t NameLengthOf(std::string_view line, std::string_view separator) const;
};
