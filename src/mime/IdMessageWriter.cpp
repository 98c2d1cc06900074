#include "mime/IdMessageWriter.h"

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>

#include "base/FixedTexts.h"
#include "base/LineBreaks.h"
#include "base/StrUtils.h"
#include "mime/IdCoderQuotedPrintable.h"
#include "mime/IdEMailAddress.h"
#include "mime/IdMessage.h"
#include "mime/IdMessageClient.h"
#include "mime/IdMessageEncoder.h"
#include "mime/JisConverters.h"
#include "net/IdIOHandlerStream.h"

namespace {

constexpr std::string_view Preamble = "This is a multi-part message in MIME format";
constexpr std::string_view ParameterIndent = "        ";

std::string Delimiter(std::string_view boundary) { return "--" + std::string(boundary); }
std::string CloseDelimiter(std::string_view boundary) { return Delimiter(boundary) + "--"; }

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Where an attachment encoder writes: straight into the body output.
class TBodyStream : public TStream {
public:
    explicit TBodyStream(std::function<void(std::string_view)> sink) : FSink(std::move(sink)) {}

    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override {
        FSink(std::string_view(static_cast<const char*>(buffer), count));
        return count;
    }
    // Output has no position to move to.
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return 0; }
    void SetSize(std::int64_t) override {}

private:
    std::function<void(std::string_view)> FSink;
};

// The encoder counts a line's own CR and LF toward its 71 characters: when
// the encoded text (or its last piece) is 70 or 71 characters long, the soft
// break lands inside that line break ("text" CR LF "=", or "text" CR "="
// CR LF LF). Such a line goes out as the text and its CR LF.
void RepairLineBreak(std::string& encoded) {
    if (encoded.ends_with("\r\n="))
        encoded.pop_back();
    else if (encoded.ends_with("\r=\r\n\n"))
        encoded.replace(encoded.size() - 5, 5, "\r\n");
}

}  // namespace

// ---- Work and status ----

void TIdMessageWriter::StartWork(TWorkMode mode, std::int64_t size) {
    if (FWorkLevel++ == 0 && OnWorkBegin) OnWorkBegin(mode, size);
}

void TIdMessageWriter::FinishWork(TWorkMode mode) {
    if (--FWorkLevel == 0 && OnWorkEnd) OnWorkEnd(mode);
}

void TIdMessageWriter::ReportStatus(const std::string& text) {
    if (OnStatus) OnStatus(text);
}

// ---- Output ----

void TIdMessageWriter::SendBodyBytes(std::string_view bytes) {
    TLineBreakFinder breaks(bytes);
    std::size_t start = 0;
    while (start < bytes.size()) {
        if (FAtLineStart && bytes[start] == '.') FConnection.SendBytes(".");
        std::size_t end = breaks.Next(start);
        FAtLineStart = end != std::string_view::npos;
        if (!FAtLineStart) end = bytes.size();
        while (end < bytes.size() && IsLineBreak(bytes[end])) ++end;
        FConnection.SendBytes(bytes.substr(start, end - start));
        start = end;
    }
}

void TIdMessageWriter::SendBodyLine(std::string_view text) {
    SendBodyBytes(text);
    SendBodyBytes("\r\n");
}

void TIdMessageWriter::SendBodyLines(const TStrings& lines) {
    for (const auto& line : lines) SendBodyLine(line);
}

void TIdMessageWriter::SendHeaderLine(std::string_view text) {
    if (!HoldsLineBreak(text)) {
        SendBodyLine(text);
        return;
    }
    for (const auto& piece : HeaderLinePieces(text)) SendBodyLine(piece);
}

void TIdMessageWriter::SendHeaderLines(const TStrings& lines) {
    for (const auto& line : lines) SendHeaderLine(line);
}

// ---- The message ----

void TIdMessageWriter::WriteMessage(TIdMessage& msg, bool headerOnly) {
    if (msg.NoEncode) {
        SendHeaderLines(msg.HeaderLines);
        SendHeaderLine("");
        if (!headerOnly) SendBodyLines(msg.Body);
        return;
    }
    WriteMessageHeader(msg);
    SendHeaderLine("");
    if (!headerOnly) WriteMessageBody(msg);
}

void TIdMessageWriter::WriteMessageHeader(TIdMessage& msg) { SendHeaderLines(msg.BuildHeaderLines()); }

void TIdMessageWriter::WriteBodyLines(TIdMessage& msg) { SendBodyLines(msg.Body); }

void TIdMessageWriter::WriteMessageBody(TIdMessage& msg) {
    char headerEncoding = 0;
    std::string charset;
    DefaultHeaderCharset(FTransfer, headerEncoding, charset);
    StartWork(TWorkMode::wmWrite, 0);
    struct TWorkEnd {
        TIdMessageWriter& writer;
        ~TWorkEnd() { writer.FinishWork(TWorkMode::wmWrite); }
    } workEnd{*this};
    if (msg.Parts.AttachmentTally > 0)
        WriteMultipartBody(msg);
    else
        WriteBodyWithoutAttachments(msg);
}

void TIdMessageWriter::WriteMultipartBody(TIdMessage& msg) {
    const TIdMessageParts& parts = msg.Parts;
    const bool mime = msg.Encoding() == TIdMessageEncoding::meMIME;
    const std::string_view boundary = parts.RelatedPartTally > 0 ? RelatedBoundary : MixedBoundary;
    if (mime) {
        SendBodyLine(Preamble);
        SendBodyLine("");
        SendBodyLine(Delimiter(boundary));
    } else {
        WriteBodyLines(msg);
        SendBodyLine("");
    }
    if (parts.TextPartTally > 1) {
        WriteAlternativeBlock(msg);
    } else if (mime) {
        // The message's Body stands for the text.
        SendBodyLine("Content-Type: text/plain");
        SendBodyLine("Content-Transfer-Encoding: 7bit");
        SendBodyLine("");
        WriteBodyLines(msg);
    }
    for (const auto& part : parts)
        if (auto* attachment = dynamic_cast<TIdAttachment*>(part.get()))
            WriteAttachmentPart(*attachment, boundary, mime);
    if (mime) SendBodyLine(CloseDelimiter(boundary));
}

void TIdMessageWriter::WriteAlternativeBlock(TIdMessage& msg) {
    SendBodyLine("Content-Type: multipart/alternative; ");
    SendBodyLine(std::string(ParameterIndent) + "boundary=\"" + std::string(AlternativeBoundary) + "\"");
    SendBodyLine("");
    WriteTextParts(msg, AlternativeBoundary, true);
}

void TIdMessageWriter::WriteTextParts(TIdMessage& msg, std::string_view boundary, bool emptyLineAfterEach) {
    for (const auto& part : msg.Parts) {
        auto* text = dynamic_cast<TIdText*>(part.get());
        if (text == nullptr) continue;
        SendBodyLine(Delimiter(boundary));
        ReportStatus(FixedTexts::EncodingText);
        WriteTextPart(*text);
        if (emptyLineAfterEach) SendBodyLine("");
    }
    SendBodyLine(CloseDelimiter(boundary));
}

void TIdMessageWriter::WriteAttachmentPart(TIdAttachment& attachment, std::string_view boundary, bool mime) {
    ReportStatus(FixedTexts::EncodingAttachment);
    if (mime) {
        SendBodyLine("");
        SendBodyLine(Delimiter(boundary));
        if (attachment.ContentTransfer().empty()) attachment.SetContentTransfer("base64");
        if (attachment.ContentDisposition().empty()) attachment.SetContentDisposition("attachment");
        if (attachment.ContentType().empty() && attachment.ContentTransfer() == "base64")
            attachment.SetContentType("application/octet-stream");
        // The name cannot leave its quotes, whatever a received message called it.
        const std::string name = QuoteWithEscapes(NameOfPath(attachment.FileName));
        SendHeaderLine("Content-Type: " + attachment.ContentType() + ";");
        SendHeaderLine(std::string(ParameterIndent) + "name=" + name);
        SendHeaderLine("Content-Transfer-Encoding: " + attachment.ContentTransfer());
        SendHeaderLine("Content-Disposition: " + attachment.ContentDisposition() + ";");
        SendHeaderLine(std::string(ParameterIndent) + "filename=" + name);
        SendHeaderLines(attachment.ExtraHeaders);
        SendBodyLine("");
    }
    TBodyStream content([this](std::string_view bytes) { SendBodyBytes(bytes); });
    attachment.WriteEncoded(content);
    SendBodyLine("");
}

void TIdMessageWriter::WriteBodyWithoutAttachments(TIdMessage& msg) {
    // A single text part is written like two or more: the header built for
    // it declares a multipart body, and the part must not be lost.
    if (msg.Parts.TextPartTally > 0) {
        SendBodyLine(Preamble);
        SendBodyLine("");
        // The empty line that ends each part is the only one between parts.
        WriteTextParts(msg, MixedBoundary, false);
        return;
    }
    ReportStatus(FixedTexts::EncodingText);
    if (FTransfer != TTransfer::iso2022jp) {
        WriteBodyLines(msg);
        return;
    }
    // Conversion keeps every byte below 0x80 in place, so a leading "."
    // stays in front and gets its second one on the way out.
    for (const auto& line : msg.Body) SendBodyLine(ShiftJisToIso2022Jp(line));
}

void TIdMessageWriter::WriteTextPart(TIdText& part) {
    if (part.ContentType().empty()) part.SetContentType("text/plain");
    if (part.ContentTransfer().empty()) part.SetContentTransfer("quoted-printable");
    SendHeaderLine("Content-Type: " + part.ContentType());
    SendHeaderLine("Content-Transfer-Encoding: " + part.ContentTransfer());
    SendHeaderLines(part.ExtraHeaders);
    SendBodyLine("");
    if (LocaleSameTextIgnoreCase(part.ContentTransfer(), "quoted-printable")) {
        for (const auto& line : part.Body) WriteQuotedPrintableLine(line);
    } else {
        SendBodyLines(part.Body);
    }
    SendBodyLine("");
}

void TIdMessageWriter::WriteQuotedPrintableLine(std::string_view line) {
    std::string encoded = TIdEncoder::EncodeOnce<TIdEncoderQuotedPrintable>(std::string(line) + "\r\n");
    RepairLineBreak(encoded);
    if (FTransfer == TTransfer::iso2022jp) encoded = ShiftJisToIso2022Jp(encoded);
    SendBodyBytes(encoded);
}

// ---- Writing to a stream ----

namespace {

// About the bytes a message will take when written: every attachment
// encoded (UUE's 45 bytes a 63-character line is the widest of the three
// forms), the body and text lines with room for quoted-printable, and the
// headers. An estimate only: it lets a memory stream take its room once.
std::int64_t EstimatedWrittenSize(const TIdMessage& msg) {
    std::int64_t bytes = 64 * 1024;
    for (const auto& line : msg.Body) bytes += static_cast<std::int64_t>(line.size()) + 3;
    for (int i = 0; i < msg.Parts.Count(); ++i) {
        const TIdMessagePart& part = msg.Parts.Items(i);
        if (const auto* text = dynamic_cast<const TIdText*>(&part)) {
            for (const auto& line : text->Body) bytes += static_cast<std::int64_t>(line.size()) * 3 + 3;
        } else if (const auto* attachment = dynamic_cast<const TIdAttachment*>(&part)) {
            struct stat info {};
            if (::stat(attachment->StoredPath.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                bytes += (static_cast<std::int64_t>(info.st_size) + 44) / 45 * 63 + 1024;
        }
    }
    return bytes;
}

}  // namespace

void WriteMessageToStream(TIdMessage& msg, TStream& destination, bool headerOnly) {
    if (!headerOnly) destination.ReserveForWriting(EstimatedWrittenSize(msg));
    TIdMessageClient client;
    client.SetIOHandler(std::make_unique<TIdIOHandlerStream>(nullptr, &destination));
    client.BeginWriteBuffer();
    try {
        client.WriteMessage(msg, headerOnly);
    } catch (...) {
        // What was written before the failure stays written.
        try {
            client.EndWriteBuffer();
        } catch (...) {
            // The destination itself failed; the first failure is the one to report.
        }
        throw;
    }
    client.EndWriteBuffer();
}
