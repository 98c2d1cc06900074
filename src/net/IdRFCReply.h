#pragma once

#include <string>

#include "base/Persistent.h"
#include "base/Strings.h"

// One protocol reply as read from a server: its code as a number and as
// text, and every line of it, trimmed, codes included.
// The text an error box shows for a refused reply: its lines, each followed
// by CR LF; a reply of many lines or very long lines is cut to its first
// lines and characters, with a mark that more followed.
std::string ReplyErrorText(const TStrings& lines);

class TIdRFCReply : public TPersistent {
public:
    TIdRFCReply() { Reset(); }
    const char* ClassName() const override { return "TIdRFCReply"; }

    int NumericCode() const { return FNumericCode; }
    // A value above 0 also becomes the text code.
    void SetNumericCode(int value);
    const std::string& TextCode() const { return FTextCode; }
    // A non-empty text also sets the numeric code (0 when it is no number).
    void SetTextCode(const std::string& value);
    const TStrings& Text() const { return FText; }
    void SetText(const TStrings& lines) { FText.CopyFrom(lines); }

    void Reset();
    // Fills the record from the lines of one reply.
    void ParseReply(const TStrings& lines);
    void CopyTo(TPersistent* target) const override;

private:
    int FNumericCode = 0;
    TStringList FText;
    std::string FTextCode;
};
