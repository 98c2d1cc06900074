#include "mime/IdMessage.h"

#include "base/CharScan.h"
#include "base/Exceptions.h"
#include "base/FixedTexts.h"
#include "base/StrUtils.h"
#include "mime/IdMessageClient.h"
#include "mime/IdMessageCoder.h"

TIdMessage::TIdMessage() {
    Reset();
    FEncoding = TIdMessageEncoding::meMIME;
}

void TIdMessage::Reset() {
    ResetHeaderFields();
    ResetBody();
}

void TIdMessage::ResetHeaderFields() {
    CCList.RemoveAll();
    BccList.RemoveAll();
    Date = 0;
    From.SetText("");
    NewsGroups.Clear();
    Organization.clear();
    References.clear();
    ReplyTo.RemoveAll();
    Subject.clear();
    Recipients.RemoveAll();
    Priority = TIdMessagePriority::mpNormal;
    ReceiptRecipient.SetText("");
    ContentType.clear();
    CharSet.clear();
    ContentTransferEncoding.clear();
    ContentDisposition.clear();
    Sender.SetText("");
    HeaderLines.Clear();
    ExtraHeaders.Clear();
    BoundaryStack.ClearAll();
    SetUseNowForDate(true);
}

void TIdMessage::ResetBody() {
    Parts.Clear();
    Body.Clear();
}

void TIdMessage::ReadHeaderFields() {
    ContentType = HeaderLines.ReadValue("Content-Type");
    CharSet = ExtractCharSet(ContentType);
    ContentTransferEncoding = HeaderLines.ReadValue("Content-Transfer-Encoding");
    ContentDisposition = HeaderLines.ReadValue("Content-Disposition");
    Subject = DecodeEncodedWords(HeaderLines.ReadValue("Subject"));
    From.SetText(DecodeEncodedWords(HeaderLines.ReadValue("From")));
    SplitNewsGroups(HeaderLines.ReadValue("Newsgroups"), NewsGroups);
    Recipients.ParseAddressList(DecodeEncodedWords(HeaderLines.ReadValue("To")));
    CCList.ParseAddressList(DecodeEncodedWords(HeaderLines.ReadValue("Cc")));
    Organization = HeaderLines.ReadValue("Organization");
    ReceiptRecipient.SetText(HeaderLines.ReadValue("Disposition-Notification-To"));
    if (ReceiptRecipient.Text().empty()) ReceiptRecipient.SetText(HeaderLines.ReadValue("Return-Receipt-To"));
    References = HeaderLines.ReadValue("References");
    ReplyTo.ParseAddressList(HeaderLines.ReadValue("Reply-To"));
    Date = MailDateToLocal(HeaderLines.ReadValue("Date"));
    Sender.SetText(HeaderLines.ReadValue("Sender"));
    const std::string priority = HeaderLines.ReadValue("Priority");
    const std::int32_t value = ParsePriorityValue(priority.empty() ? HeaderLines.ReadValue("X-Priority") : priority);
    Priority = static_cast<TIdMessagePriority>(static_cast<std::uint8_t>(value & 0xFF));
    BoundaryStack.Push(TIdMIMEBoundary::ExtractFromContentType(ContentType));
}

void TIdMessage::ParseFromStream(TStream& stream, bool headerOnly) {
    Reset();
    TIdMessageClient client;
    client.ParseMessage(*this, stream, headerOnly);
}

std::string TIdMessage::ExtractCharSet(std::string_view contentType) {
    return ExtractUpperParameter(contentType, "CHARSET=");
}

void TIdMessage::SetEncoding(TIdMessageEncoding value) {
    FEncoding = value;
    SetAttachmentEncoding(value == TIdMessageEncoding::meMIME ? "MIME" : "UUE");
}

void TIdMessage::SetUseNowForDate(bool value) {
    // Turning it off has nothing to go back to; the date stays as it is.
    if (value) Date = 0;
}

std::int32_t ParsePriorityValue(std::string_view value) {
    const std::string lower = AsciiLowerCase(value);
    if (lower.find("urgent") != std::string::npos) return 1;
    if (lower.find("non-priority") != std::string::npos) return 3;
    const std::string trimmed = TrimBlanks(value);
    const std::string word = TrimBlanks(std::string_view(trimmed).substr(0, trimmed.find(' ')));
    return ParseIntOrDefault(word, 3) - 1;
}

void SplitNewsGroups(std::string_view value, TStrings& groups) {
    groups.Clear();
    std::string item;
    int quotes = 0;
    auto flush = [&] {
        std::string trimmed = TrimBlanks(item);
        if (!trimmed.empty()) groups.AppendLine(std::move(trimmed));
        item.clear();
        quotes = 0;
    };
    for (char c : value) {
        if (c == ',' && quotes != 1) {
            flush();
            continue;
        }
        if (c == '"') ++quotes;
        item += c;
    }
    flush();
}

// ---- Writing: the header lines ----

namespace {

constexpr std::string_view LibraryName = "Ravenquill 1.0";

// The three settings of encoded header text, after OnInitializeISO.
struct THeaderEncoding {
    TTransfer transfer;
    char letter;
    std::string charset;

    std::string Text(std::string_view text) const { return EncodeHeaderText(text, {}, letter, transfer, charset); }
    std::string Address(const TIdEMailAddressItem& item) const {
        return FormatAddressForHeader(item, letter, transfer, charset);
    }
    std::string Addresses(const TIdEMailAddressList& list) const {
        return FormatAddressListForHeader(list, letter, transfer, charset);
    }
};

}  // namespace

void TIdMessage::DoInitializeISO(TTransfer& transfer, char& headerEncoding, std::string& charset) {
    if (OnInitializeISO) OnInitializeISO(transfer, headerEncoding, charset);
}

TIdHeaderList TIdMessage::BuildHeaderLines() {
    Parts.Tally();
    const bool mime = FEncoding == TIdMessageEncoding::meMIME;
    if (mime) {
        Parts.EncoderInfo->PrepareMessage(*this);
        if (!CharSet.empty()) {
            const std::string parameter = "charset=" + QuoteWithEscapes(CharSet);
            ContentType = ContentType.empty() ? parameter : ContentType + ";\r\n\t" + parameter;
        }
    } else if (Parts.RelatedPartTally > 0 || Parts.TextPartTally > 0) {
        throw EIdMessageException(FixedTexts::UUOnlyBodyAndAttachments);
    }
    THeaderEncoding encoding{};
    DefaultHeaderCharset(encoding.transfer, encoding.letter, encoding.charset);
    DoInitializeISO(encoding.transfer, encoding.letter, encoding.charset);

    TIdHeaderList headers;
    headers.CopyFrom(HeaderLines);
    headers.WriteValue("From", encoding.Address(From));
    headers.WriteValue("Subject", encoding.Text(Subject));
    headers.WriteValue("To", encoding.Addresses(Recipients));
    headers.WriteValue("Cc", encoding.Addresses(CCList));
    headers.WriteValue("Newsgroups", NewsGroups.JoinWithCommas());
    if (mime) {
        headers.WriteValue("Content-Type", ContentType);
        if (Parts.Count() > 0) headers.WriteValue("MIME-Version", "1.0");
        headers.WriteValue("Content-Transfer-Encoding", ContentTransferEncoding);
    }
    headers.WriteValue("Sender", Sender.Text());
    headers.WriteValue("Reply-To", encoding.Addresses(ReplyTo));
    headers.WriteValue("Organization", encoding.Text(Organization));
    headers.WriteValue("Disposition-Notification-To", encoding.Address(ReceiptRecipient));
    headers.WriteValue("References", References);
    headers.WriteValue("Date", FormatMailDate(UseNowForDate() ? CurrentDateTime() : Date));
    headers.WriteValue("X-Priority", IntToDecimal(static_cast<int>(Priority) + 1));
    headers.WriteValue("X-Library", LibraryName);
    headers.AppendAll(ExtraHeaders);
    return headers;
}
