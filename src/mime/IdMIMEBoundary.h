#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/Strings.h"

// The multipart boundaries open while one message is read, innermost on top.
// Values are upper case (as ExtractFromContentType gives them) and compared
// without regard to case.
class TIdMIMEBoundary {
public:
    void ClearAll() { FBoundaries.clear(); }
    // "" when the stack is empty. A view, not a copy: every body line is
    // compared against it, and a hostile boundary may be megabytes long.
    std::string_view Top() const { return FBoundaries.empty() ? std::string_view() : FBoundaries.back(); }
    // Ignores an empty boundary and a repeat of the current top (only the top
    // is compared, so a deeper entry may come again).
    void Push(std::string_view boundary);
    // Harmless on an empty stack.
    void Pop();
    int Count() const { return static_cast<int>(FBoundaries.size()); }
    // The entries, the top first.
    TStringList Boundaries() const;

    // The boundary parameter of a Content-Type value, upper case; "" when none.
    static std::string ExtractFromContentType(std::string_view contentType);

private:
    // The top is the last entry, so that a hostile message nested a hundred
    // thousand levels deep costs no more per level than a shallow one.
    std::vector<std::string> FBoundaries;
};

// The value of a parameter such as "BOUNDARY=" found anywhere in the upper
// case of value: quoted, up to the next double quote (or the end); else up
// to the first ";" (or the end). Returned in upper case; "" when absent.
std::string ExtractUpperParameter(std::string_view value, std::string_view keyWithEquals);

// What a body line is to a part bounded by boundary: the pure decision the
// part reader dispatches on, with no reading and no model.
enum class TBodyLineKind { Ordinary, MessageEnd, Delimiter, CloseDelimiter };
TBodyLineKind ClassifyBodyLine(std::string_view line, std::string_view boundary);
