/*
 * Turns the lines of a server reply into a reply record and into the text an error box shows.
 * ParseReply takes the code from the first line and keeps every line; the two code setters keep
 * number and text in step, and CopyTo copies all three fields.
 */
#include "net/IdRFCReply.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/FixedTexts.h"
#include "base/StrUtils.h"

namespace {

// Enough to read what the server said; a box this size still fits a screen.
constexpr int ErrorTextLines = 20;
constexpr std::size_t ErrorTextLineChars = 200;

}  // namespace

std::string ReplyErrorText(const TStrings& lines) {
    std::string text;
    const int count = lines.LineCount();
    const int shown = std::min(count, ErrorTextLines);
    for (int i = 0; i < shown; ++i) {
        const std::string_view line = lines.LineAt(i);
        if (line.size() > ErrorTextLineChars)
            text.append(line.substr(0, ErrorTextLineChars)).append("...");
        else
            text.append(line);
        text.append("\r\n");
    }
    // Lines past the first twenty are counted, not shown: 25 lines give 20 lines and a note of 5
    // more.
    if (shown < count)
        text.append(FormatFixed(FixedTexts::MoreReplyLines, {IntToDecimal(count - shown)})).append("\r\n");
    return text;
}

void TIdRFCReply::SetNumericCode(int value) {
    FNumericCode = value;
    if (value > 0) FTextCode = IntToDecimal(value);
}

void TIdRFCReply::SetTextCode(const std::string& value) {
    FTextCode = value;
    if (!value.empty()) FNumericCode = ParseIntOrDefault(value, 0);
}

void TIdRFCReply::Reset() {
    FNumericCode = 0;
    FText.Clear();
    FTextCode.clear();
}

void TIdRFCReply::ParseReply(const TStrings& lines) {
    Reset();
    if (lines.IsEmpty()) return;
    // The first four characters, trimmed: "250 OK" gives "250", while "250-Hello" gives "250-",
    // which is cut to "250" below.
    std::string code = TrimBlanks(lines.LineAt(0).substr(0, 4));
    // "250-" opens a multi-line reply; its code is the three characters.
    if (code.size() == 4 && code[3] == '-') code.resize(3);
    SetTextCode(code);
    FText.CopyFrom(lines);
}

void TIdRFCReply::CopyTo(TPersistent* target) const {
    auto* reply = dynamic_cast<TIdRFCReply*>(target);
    if (reply == nullptr) {
        TPersistent::CopyTo(target);
        return;
    }
    reply->Reset();
    reply->FNumericCode = FNumericCode;
    reply->FText.CopyFrom(FText);
    reply->FTextCode = FTextCode;
}
