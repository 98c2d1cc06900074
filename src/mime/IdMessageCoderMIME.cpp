/*
 * Reads and classifies MIME parts and declares the multipart type for writing. The probe starts a
 * part decoder at a "--" line naming the innermost boundary on the message's BoundaryStack. When
 * the whole body is base64 or quoted-printable, any line starts a decoder, and that line is held
 * as the first body line. A decoder reads the part header, or uses the message header when the
 * body itself is encoded, and sets the part's kind and file name. A nested multipart header pushes
 * its boundary onto the stack. The body is then decoded line by line until a delimiter, which
 * yields the next part's decoder, or a close delimiter, which pops the stack.
 */
#include "mime/IdMessageCoderMIME.h"

#include "base/CharScan.h"
#include "base/StrUtils.h"
#include "mime/IdCoderHeader.h"
#include "mime/IdCoderMIME.h"
#include "mime/IdCoderQuotedPrintable.h"
#include "mime/IdEMailAddress.h"
#include "mime/IdMIMEBoundary.h"
#include "mime/IdMessage.h"
#include "mime/IdMessageEncoder.h"

namespace {

enum class TTransferForm { Plain, Base64, QuotedPrintable };

// Any other name, such as "7bit" or "8bit", is treated as plain text.
TTransferForm TransferFormOf(std::string_view transfer) {
    // Asked for every body line outside a part, and most messages name no
    // transfer encoding at all.
    if (transfer.empty()) return TTransferForm::Plain;
    if (LocaleSameTextIgnoreCase(transfer, "base64")) return TTransferForm::Base64;
    if (LocaleSameTextIgnoreCase(transfer, "quoted-printable")) return TTransferForm::QuotedPrintable;
    return TTransferForm::Plain;
}

// The text after the first keyword in the upper case of value, skipping the
// keyword and the one character after it; "" when absent.
std::string_view AfterKeyword(std::string_view value, std::string_view keyword) {
    // The keyword is searched in an upper-cased copy, so it must be given in upper case, and the
    // index found there is applied to value itself. For `attachment; filename="a.txt"` and
    // "FILENAME", the match is at 12, from is 21, and the result is `"a.txt"`.
    const auto at = AsciiUpperCase(value).find(keyword);
    if (at == std::string::npos) return {};
    const std::size_t from = at + keyword.size() + 1;
    // When the keyword ends the value, or only its following character remains, the result is
    // empty.
    return from < value.size() ? value.substr(from) : std::string_view();
}

// A parameter value: a quoted string up to its closing quote (or the end),
// read back as the writers quote it, else up to the first ";" (or the end).
std::string ParameterValue(std::string_view s) {
    // For example, `"a b.txt"; x=1` gives the unquoted text, while `a.txt; size=3` gives "a.txt".
    if (!s.empty() && s[0] == '"') return UnquoteWithEscapes(s);
    return std::string(s.substr(0, s.find(';')));
}

constexpr char CRLF[] = "\r\n";

// One body line through the part's content decoder into destination.
void WriteBodyLine(std::string& line, TTransferForm form, TIdDecoder* decoder, TStream& destination) {
    // Only Plain and QuotedPrintable add CRLF back. Plain drops one leading "." from any line that
    // has one, so ".x" becomes "x". QuotedPrintable drops a dot only from "..". Base64 skips empty
    // lines, and each non-empty line goes whole to the decoder.
    switch (form) {
        case TTransferForm::Plain:
            if (!line.empty() && line[0] == '.') line.erase(0, 1);
            line += CRLF;
            destination.WriteBytes(line);
            break;
        case TTransferForm::QuotedPrintable:
            // Dot-stuffing belongs to the transport, not to the encoded text.
            UndoDotStuffing(line);
            line += CRLF;
            decoder->DecodeToStream(line, destination);
            break;
        case TTransferForm::Base64:
            if (!line.empty()) decoder->DecodeToStream(line, destination);
            break;
    }
}

// Plain gets no decoder, and WriteBodyLine never touches it in that case.
std::unique_ptr<TIdDecoder> ContentDecoderFor(TTransferForm form) {
    if (form == TTransferForm::Base64) return std::make_unique<TIdDecoderMIME>();
    if (form == TTransferForm::QuotedPrintable) return std::make_unique<TIdDecoderQuotedPrintable>();
    return nullptr;
}

}  // namespace

// ---- the probe ----

std::unique_ptr<TIdMessageDecoder> TIdMessageDecoderInfoMIME::ProbeLine(TIdMessage& message, const std::string& line) {
    // The top of the stack is the innermost open boundary. With boundary "b", the line "--b"
    // matches; "--B" also matches because case is ignored; "--b--" does not, since "b--" is
    // compared.
    const std::string_view boundary = message.BoundaryStack.Top();
    if (line.size() >= 2 && line[0] == '-' && line[1] == '-' &&
        LocaleSameTextIgnoreCase(std::string_view(line).substr(2), boundary))
        return std::make_unique<TIdMessageDecoderMIME>(message);
    // A message whose own transfer encoding is base64 or quoted-printable makes every body line
    // outside a part start a decoder, and that line becomes its first body line.
    if (TransferFormOf(message.ContentTransferEncoding) != TTransferForm::Plain)
        return TIdMessageDecoderMIME::CreateWithFirstLine(message, line);
    return nullptr;
}

// ---- the part reader ----

TIdMessageDecoderMIME::TIdMessageDecoderMIME(TIdMessage& owner)
    : TIdMessageDecoder(owner),
      BodyIsEncoded(!owner.ContentTransferEncoding.empty() && owner.ContentTransferEncoding != "7bit"),
      PartBoundary(owner.BoundaryStack.Top()) {}

// The line is already consumed from the connection, so it is kept for NextBodyLine to hand out
// before any new read.
std::unique_ptr<TIdMessageDecoderMIME> TIdMessageDecoderMIME::CreateWithFirstLine(TIdMessage& owner, std::string line) {
    auto decoder = std::make_unique<TIdMessageDecoderMIME>(owner);
    decoder->PendingFirstLine = std::move(line);
    return decoder;
}

// With an encoded body there is no part header to read, so the message's own header values decide
// the kind.
void TIdMessageDecoderMIME::ReadPartHeader() {
    if (BodyIsEncoded) {
        ClassifyPart(Owner().ContentType, Owner().ContentDisposition);
        return;
    }
    for (;;) {
        std::string line = ReadSourceLine();
        // The message ended inside the header; the unknown kind makes RunDecoderChain raise its
        // part-type error.
        if (line == ".") {
            PartKind = TDecodedPartKind::dpkUnknown;
            return;
        }
        if (line.empty()) {
            EndOfHeader();
            return;
        }
        // Part header lines are stuffed on the way out like every other line.
        UndoDotStuffing(line);
        AddHeaderLine(line);
    }
}

void TIdMessageDecoderMIME::AddHeaderLine(const std::string& line) {
    // The line is never empty here, since an empty line ended the header above. A line that starts
    // with a blank or tab continues the last entry after one space: "Content-Type:
    // multipart/mixed;" and then "\tboundary=x" give "Content-Type=multipart/mixed; boundary=x".
    const bool continuation = IsBlankOrTab(line[0]);
    if (continuation && !PartHeaderFields.IsEmpty()) {
        PartHeaderFields.AppendToLastLine(" ");
        PartHeaderFields.AppendToLastLine(std::string_view(line).substr(1));
        return;
    }
    // A continuation with no entry before it loses its first character and is stored as a new
    // entry. Only the first ": " becomes "=", so "X:y" keeps no "=" and PartHeaderValue never
    // finds it.
    std::string entry = continuation ? line.substr(1) : line;
    const auto colon = entry.find(": ");
    if (colon != std::string::npos) entry.replace(colon, 2, "=");
    PartHeaderFields.AppendLine(entry);
}

// A nested multipart pushes its boundary, so both the probe and this decoder's body loop now stop
// at the inner delimiters. The matching pop happens at the close delimiter in DecodePartBody.
void TIdMessageDecoderMIME::EndOfHeader() {
    const std::string contentType = PartHeaderValue("Content-Type");
    const std::string boundary = TIdMIMEBoundary::ExtractFromContentType(contentType);
    if (!boundary.empty()) {
        Owner().BoundaryStack.Push(boundary);
        PartBoundary = boundary;
    }
    ClassifyPart(contentType, PartHeaderValue("Content-Disposition"));
}

void TIdMessageDecoderMIME::ClassifyPart(std::string_view contentType, std::string_view contentDisposition) {
    // Only the disposition type before any ";" is compared.
    const std::string_view disposition = contentDisposition.substr(0, contentDisposition.find(';'));
    // "NAME" anywhere in the upper-cased content type counts as a named part, which makes it an
    // attachment even without an attachment disposition.
    const bool named = AsciiUpperCase(contentType).find("NAME") != std::string::npos;
    if (!LocaleSameTextIgnoreCase(disposition, "attachment") && !named) {
        PartKind = TDecodedPartKind::dpkText;
        return;
    }
    PartKind = TDecodedPartKind::dpkAttachment;
    // A filename in the disposition is preferred, and name in the content type is the fallback.
    std::string_view s = AfterKeyword(contentDisposition, "FILENAME");
    if (s.empty()) s = AfterKeyword(contentType, "NAME");
    // An attachment with no name keeps an empty PartFileName.
    if (s.empty()) return;
    PartFileName = DecodeEncodedWords(ParameterValue(s));
}

// The pending line is handed out once. An empty pending line cannot be told apart from none, so a
// new line is read.
void TIdMessageDecoderMIME::NextBodyLine(std::string& line) {
    if (PendingFirstLine.empty())
        ReadSourceLine(line);
    else
        line = std::exchange(PendingFirstLine, {});
}

// The transfer encoding comes from the message when the whole body is encoded, and otherwise from
// this part's header.
std::unique_ptr<TIdMessageDecoder> TIdMessageDecoderMIME::DecodePartBody(TStream& destination, bool& messageEnd) {
    messageEnd = false;
    const std::string transfer =
        BodyIsEncoded ? Owner().ContentTransferEncoding : PartHeaderValue("Content-Transfer-Encoding");
    const TTransferForm form = TransferFormOf(transfer);
    const auto decoder = ContentDecoderFor(form);
    std::string line;  // every line of the body in turn, in one buffer
    for (;;) {
        NextBodyLine(line);
        switch (ClassifyBodyLine(line, PartBoundary)) {
            case TBodyLineKind::MessageEnd:
                messageEnd = true;
                return nullptr;
            // The new decoder takes its PartBoundary from the stack top, which is the boundary
            // this part ended at, or the one its header pushed.
            case TBodyLineKind::Delimiter:
                return std::make_unique<TIdMessageDecoderMIME>(Owner());
            // Popping makes the outer boundary the top again, and returning none ends the chain,
            // so ReadMessageBody resumes scanning lines.
            case TBodyLineKind::CloseDelimiter:
                Owner().BoundaryStack.Pop();
                return nullptr;
            case TBodyLineKind::Ordinary:
                WriteBodyLine(line, form, decoder.get(), destination);
                break;
        }
    }
}

// ---- registration ----

TIdMessageEncoderInfoMIME::TIdMessageEncoderInfoMIME() {
    // The record's factory builds a fresh MIME encoder each time it is called.
    EncoderClass = &CreateInstance<TIdMessageEncoderMIME, TIdMessageEncoder>;
}

// Related parts take precedence over attachments, and attachments over text parts. For example,
// one attachment and two text parts with no related parts give "multipart/mixed" with
// MixedBoundary. Text parts alone also use MixedBoundary.
void TIdMessageEncoderInfoMIME::PrepareMessage(TIdMessage& message) {
    const TIdMessageParts& parts = message.Parts;
    const auto boundary = [](std::string_view token) { return "boundary=\"" + std::string(token) + "\""; };
    if (parts.RelatedPartTally > 0)
        message.ContentType = "multipart/related; type=\"multipart/alternative\"; " + boundary(RelatedBoundary);
    else if (parts.AttachmentTally > 0)
        message.ContentType = "multipart/mixed; " + boundary(MixedBoundary);
    else if (parts.TextPartTally > 0)
        message.ContentType = "multipart/alternative; " + boundary(MixedBoundary);
}

void RegisterMIMECoders() {
    RegisterMessageDecoder("MIME", std::make_unique<TIdMessageDecoderInfoMIME>());
    RegisterMessageEncoder("MIME", std::make_unique<TIdMessageEncoderInfoMIME>());
}
