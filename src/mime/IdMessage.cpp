/*
 * Moves a message between its raw header lines and its properties in both directions.
 * ParseFromStream resets the message and hands the stream to TIdMessageClient; ReadHeaderFields
 * needs HeaderLines already filled and finds all its names in one walk. BuildHeaderLines tallies
 * the parts, settles the header encoding, writes each built value over a copy of the kept raw
 * lines, then appends ExtraHeaders.
 */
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

// Virtual, but inside the constructor this call reaches only TIdMessage's own version.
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
    // The boundary stack is emptied too, so a message read again starts with no open multipart.
    BoundaryStack.ClearAll();
    SetUseNowForDate(true);
}

void TIdMessage::ResetBody() {
    Parts.Clear();
    Body.Clear();
}

void TIdMessage::ReadHeaderFields() {
    // One walk over HeaderLines finds all seventeen names; a name read below that is missing from
    // this list would cost a walk of its own.
    const TIdHeaderValues values(
        HeaderLines, {"Content-Type", "Content-Transfer-Encoding", "Content-Disposition", "Subject", "From",
                      "Newsgroups", "To", "Cc", "Organization", "Disposition-Notification-To", "Return-Receipt-To",
                      "References", "Reply-To", "Date", "Sender", "Priority", "X-Priority"});
    ContentType = values.ReadValue("Content-Type");
    CharSet = ExtractCharSet(ContentType);
    ContentTransferEncoding = values.ReadValue("Content-Transfer-Encoding");
    ContentDisposition = values.ReadValue("Content-Disposition");
    // Only Subject, From, To and Cc go through DecodeEncodedWords; the other values stay as read.
    Subject = DecodeEncodedWords(values.ReadValue("Subject"));
    From.SetText(DecodeEncodedWords(values.ReadValue("From")));
    SplitNewsGroups(values.ReadValue("Newsgroups"), NewsGroups);
    Recipients.ParseAddressList(DecodeEncodedWords(values.ReadValue("To")));
    CCList.ParseAddressList(DecodeEncodedWords(values.ReadValue("Cc")));
    Organization = values.ReadValue("Organization");
    ReceiptRecipient.SetText(values.ReadValue("Disposition-Notification-To"));
    // Return-Receipt-To is read only when Disposition-Notification-To leaves the text empty.
    if (ReceiptRecipient.Text().empty()) ReceiptRecipient.SetText(values.ReadValue("Return-Receipt-To"));
    References = values.ReadValue("References");
    ReplyTo.ParseAddressList(values.ReadValue("Reply-To"));
    Date = MailDateToLocal(values.ReadValue("Date"));
    Sender.SetText(values.ReadValue("Sender"));
    const std::string priority = values.ReadValue("Priority");
    const std::int32_t value = ParsePriorityValue(priority.empty() ? values.ReadValue("X-Priority") : priority);
    // Only the low byte is kept: X-Priority 1 gives 0 (mpHighest), while 0 gives -1, stored as
    // 255.
    Priority = static_cast<TIdMessagePriority>(static_cast<std::uint8_t>(value & 0xFF));
    // Push ignores the empty result of a Content-Type with no boundary, leaving the stack
    // unchanged.
    BoundaryStack.Push(TIdMIMEBoundary::ExtractFromContentType(ContentType));
}

void TIdMessage::ParseFromStream(TStream& stream, bool headerOnly) {
    // Reset first so that nothing of an earlier message survives the read.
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

// "URGENT" gives 1, since case is ignored. Else "2 (High)" gives the word 2, so 1 (mpHigh); "high"
// or an empty value falls to 3, so 2 (mpNormal).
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
        if (!trimmed.empty()) groups.AppendLine(trimmed);
        item.clear();
        quotes = 0;
    };
    // quotes counts per item: in a,"b,c",d the comma after "b sees one quote and stays, giving a,
    // "b,c" and d.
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
    // Tally comes first: the UU check below reads RelatedPartTally and TextPartTally.
    Parts.Tally();
    const bool mime = FEncoding == TIdMessageEncoding::meMIME;
    if (mime) {
        Parts.EncoderInfo->PrepareMessage(*this);
        if (!CharSet.empty()) {
            const std::string parameter = "charset=" + QuoteWithEscapes(CharSet);
            // The charset joins ContentType after a CR LF and TAB, so SplitFolded keeps it as a
            // continuation line; ContentType itself keeps the added parameter.
            ContentType = ContentType.empty() ? parameter : ContentType + ";\r\n\t" + parameter;
        }
    } else if (Parts.RelatedPartTally > 0 || Parts.TextPartTally > 0) {
        throw EIdMessageException(FixedTexts::UUOnlyBodyAndAttachments);
    }
    THeaderEncoding encoding{};
    // The defaults come first so that OnInitializeISO sees them and may change them.
    DefaultHeaderCharset(encoding.transfer, encoding.letter, encoding.charset);
    DoInitializeISO(encoding.transfer, encoding.letter, encoding.charset);

    TIdHeaderList headers;
    // A copy, so HeaderLines stays unchanged; each value below replaces the first kept line of its
    // name, or is appended.
    headers.CopyFrom(HeaderLines);
    // Added one by one: a list written in braces would copy every value.
    std::vector<std::pair<std::string_view, std::string>> values;
    values.emplace_back("From", encoding.Address(From));
    // An empty value deletes a kept line of that name instead of writing it: an empty Cc removes a
    // Cc header that was read.
    values.emplace_back("Subject", encoding.Text(Subject));
    values.emplace_back("To", encoding.Addresses(Recipients));
    values.emplace_back("Cc", encoding.Addresses(CCList));
    values.emplace_back("Newsgroups", NewsGroups.JoinWithCommas());
    if (mime) {
        values.emplace_back("Content-Type", ContentType);
        if (Parts.Count() > 0) values.emplace_back("MIME-Version", "1.0");
        values.emplace_back("Content-Transfer-Encoding", ContentTransferEncoding);
    }
    values.emplace_back("Sender", Sender.Text());
    values.emplace_back("Reply-To", encoding.Addresses(ReplyTo));
    values.emplace_back("Organization", encoding.Text(Organization));
    values.emplace_back("Disposition-Notification-To", encoding.Address(ReceiptRecipient));
    values.emplace_back("References", References);
    values.emplace_back("Date", FormatMailDate(UseNowForDate() ? CurrentDateTime() : Date));
    // Plus one undoes ParsePriorityValue's minus one: mpNormal (2) is written as 3.
    values.emplace_back("X-Priority", IntToDecimal(static_cast<int>(Priority) + 1));
    values.emplace_back("X-Library", LibraryName);
    headers.WriteValues(values);
    // Appended after WriteValues, so an extra header is never matched and may repeat a name
    // written above.
    headers.AppendAll(ExtraHeaders);
    return headers;
}
