#pragma once

#include <string>
#include <string_view>

#include "base/Strings.h"

// The multipart boundaries open while one message is read, innermost on top.
// Values are upper case (as ExtractFromContentType gives them) and compared
// without regard to case.
class TIdMIMEBoundary {
public:
    void ClearAll() { FBoundaries.Clear(); }
    // "" when the stack is empty.
    std::string Top() const { return FBoundaries.IsEmpty() ? std::string() : FBoundaries.LineAt(0); }
    // Ignores an empty boundary and a repeat of the current top (only the top
    // is compared, so a deeper entry may come again).
    void Push(std::string_view boundary);
    // Harmless on an empty stack.
    void Pop();
    int Count() const { return FBoundaries.LineCount(); }
    const TStringList& Boundaries() const { return FBoundaries; }

    // The boundary parameter of a Content-Type value, upper case; "" when none.
    static std::string ExtractFromContentType(std::string_view contentType);

private:
    TStringList FBoundaries;  // entry 0 is the top
};

// The value of a parameter such as "BOUNDARY=" found anywhere in the upper
// case of value: quoted, up to the next double quote (or the end); else up
// to the first ";" (or the end). Returned in upper case; "" when absent.
std::string ExtractUpperParameter(std::string_view value, std::string_view keyWithEquals);

// What a body line is to a part bounded by boundary: the pure decision the
// part reader dispatches on, with no reading and no model.
enum class TBodyLineKind { Ordinary, MessageEnd, Delimiter, CloseDelimiter };
TBodyLineKind ClassifyBodyLine(std::string_view line, std::string_view boundary);
