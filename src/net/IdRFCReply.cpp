#include "IdRFCReply.h"

#include "StrUtils.h"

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
    std::string code = TrimBlanks(std::string_view(lines[0]).substr(0, 4));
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
