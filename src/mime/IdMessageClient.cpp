#include "mime/IdMessageClient.h"

#include <cstring>

#include "base/Exceptions.h"
#include "base/FileUtils.h"
#include "base/FixedTexts.h"
#include "base/LinesStream.h"
#include "base/OwnedTempFiles.h"
#include "base/StrUtils.h"
#include "mime/IdMessage.h"
#include "net/IdIOHandlerStream.h"
#include "net/IdTCPStream.h"

namespace {

// Removes the temporary file unless the attachment took it over: a part
// whose decoding failed leaves nothing behind in the temporary folder.
// Recorded from the start, the file is removed at exit even while decoding.
class TTempFileGuard {
public:
    explicit TTempFileGuard(std::string path) : FPath(std::move(path)) { RecordOwnedTempFile(FPath); }
    ~TTempFileGuard() {
        if (!FPath.empty()) RemoveOwnedTempFile(FPath);
    }
    TTempFileGuard(const TTempFileGuard&) = delete;
    TTempFileGuard& operator=(const TTempFileGuard&) = delete;

    const std::string& Path() const { return FPath; }
    std::string Release() { return std::exchange(FPath, {}); }

private:
    std::string FPath;
};

}  // namespace

void TIdMessageClient::ParseMessage(TIdMessage& message, TStream& source, bool headerOnly) {
    TMemoryStream scratch;
    SetIOHandler(std::make_unique<TIdIOHandlerStream>(&source, &scratch));
    try {
        ReadMessageHeader(message, {});
        if (!headerOnly) ReadMessageBody(message, ".");
    } catch (...) {
        SetIOHandler(nullptr);
        throw;
    }
    SetIOHandler(nullptr);
}

std::string TIdMessageClient::ReadMessageHeader(TIdMessage& message, const std::string& terminator) {
    std::string end;
    for (;;) {
        // A view into the connection's buffer: the list takes the one copy.
        std::string_view line = ReceiveLineView();
        if (terminator.empty() ? line.empty() || line == "." : line == terminator) {
            end = line;
            break;
        }
        // The writer stuffs header lines as it does body lines; the end of
        // the header is looked for in the line as it came.
        UndoDotStuffing(line);
        if (!line.empty()) message.HeaderLines.AppendLine(line);
    }
    message.ReadHeaderFields();
    return end;
}

void TIdMessageClient::ReadMessageBody(TIdMessage& message, const std::string& delimiter) {
    if (message.NoDecode) {
        ReadUndecodedBody(message, delimiter);
        return;
    }
    FMessage = &message;
    FMessageEnd = false;
    std::string line;  // every line in turn, in one buffer
    while (!FMessageEnd) {
        line = ReceiveLineView();
        if (line == delimiter) break;
        if (auto decoder = FindMessageDecoder(message, line)) {
            RunDecoderChain(std::move(decoder));
            continue;
        }
        UndoDotStuffing(line);
        message.Body.AppendLine(line);
    }
}

void TIdMessageClient::ReadUndecodedBody(TIdMessage& message, const std::string& delimiter) {
    for (std::string line(ReceiveLineView()); line != delimiter; line = ReceiveLineView()) {
        UndoDotStuffing(line);
        message.Body.AppendLine(line);
    }
}

void TIdMessageClient::RunDecoderChain(std::unique_ptr<TIdMessageDecoder> decoder) {
    while (decoder) {
        if (FMessage->Parts.Count() >= MaxParts)
            throw EIdException(FormatFixed(FixedTexts::TooManyMessageParts, {IntToDecimal(MaxParts)}));
        decoder->LineSource = std::make_unique<TIdTCPStream>(*this);
        decoder->ReadPartHeader();
        switch (decoder->PartKind) {
            case TDecodedPartKind::dpkText:
                decoder = StoreTextPart(std::move(decoder));
                break;
            case TDecodedPartKind::dpkAttachment:
                decoder = StoreAttachmentPart(std::move(decoder));
                break;
            default:
                throw EIdException(FixedTexts::UnknownMessagePartType);
        }
    }
}

std::unique_ptr<TIdMessageDecoder> TIdMessageClient::StoreTextPart(std::unique_ptr<TIdMessageDecoder> decoder) {
    // The decoded bytes become lines as they come; the part is appended
    // only once its body has been read completely.
    TStringList lines;
    TLinesStream destination(lines);
    auto next = decoder->DecodePartBody(destination, FMessageEnd);
    // The lines are complete: many parts each a little past a huge page
    // would otherwise each keep most of one more resident.
    lines.ShrinkToFit();
    TIdText& text = FMessage->Parts.AddText();
    text.SetContentType(decoder->PartHeaderValue("Content-Type"));
    text.SetContentTransfer(decoder->PartHeaderValue("Content-Transfer-Encoding"));
    text.Body = std::move(lines);
    return next;
}

std::unique_ptr<TIdMessageDecoder> TIdMessageClient::StoreAttachmentPart(std::unique_ptr<TIdMessageDecoder> decoder) {
    // Written through the handle that made the file: opening it again by
    // name would follow whatever another user of a shared temporary folder
    // put there in the meantime.
    TFileStream destination = NewTempFile();
    TTempFileGuard file(destination.FileName());
    auto next = decoder->DecodePartBody(destination, FMessageEnd);
    destination.Flush();
    TIdAttachment& attachment = FMessage->Parts.AddAttachment();
    attachment.SetContentType(decoder->PartHeaderValue("Content-Type"));
    attachment.SetContentTransfer(decoder->PartHeaderValue("Content-Transfer-Encoding"));
    attachment.SetContentDisposition(decoder->PartHeaderValue("Content-Disposition"));
    attachment.FileName = decoder->PartFileName;
    attachment.AdoptTemporaryFile(file.Release());
    return next;
}
