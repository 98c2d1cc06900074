#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/Streams.h"
#include "base/Strings.h"
#include "mime/IdCoderHeader.h"
#include "net/IdTCPConnection.h"

class TIdMessage;
class TIdText;
class TIdAttachment;

enum class TWorkMode : std::uint8_t { wmRead, wmWrite };

// Writes a message object line by line to a connection: the built header
// lines, an empty line, then the Body lines or a MIME multipart body with
// fixed boundaries, text parts in quoted-printable and attachments through
// the message's attachment encoder. Nothing is added at the end; an SMTP
// caller sends the line "." itself.
//
// Every line that begins with "." goes out with one more "." in front,
// whatever wrote it (header lines built or copied, extra headers of the
// message and of its parts, body lines, text parts in any transfer
// encoding, the physical lines of quoted-printable text, encoded
// attachments, the raw header and Body of NoEncode): a lone "." would end
// the message on an SMTP connection. A line break of any kind (CR LF, bare
// CR, bare LF) counts. The message's own lines are not changed by writing.
class TIdMessageWriter {
public:
    explicit TIdMessageWriter(TIdTCPConnection& connection) : FConnection(connection) {}
    virtual ~TIdMessageWriter() = default;
    TIdMessageWriter(const TIdMessageWriter&) = delete;
    TIdMessageWriter& operator=(const TIdMessageWriter&) = delete;

    // The whole message, or the header and the empty line alone. With
    // NoEncode the kept raw header lines and the Body go out as they are.
    virtual void WriteMessage(TIdMessage& msg, bool headerOnly);
    // The built header lines; nothing when building them fails.
    virtual void WriteMessageHeader(TIdMessage& msg);
    // The body: the Body lines or the parts. Relies on the part counts of a
    // header build before it (WriteMessage provides one).
    virtual void WriteMessageBody(TIdMessage& msg);
    // Every Body line, dot-stuffed.
    virtual void WriteBodyLines(TIdMessage& msg);
    // One text part: its two header lines, its extra headers, an empty line,
    // the lines (quoted-printable unless the part names another transfer
    // encoding), an empty line. Stores the default type and encoding in the
    // part.
    void WriteTextPart(TIdText& part);

    // The status texts of the body writer ("Text wird codiert", ...).
    std::function<void(const std::string&)> OnStatus;
    // At the outermost level of work only.
    std::function<void(TWorkMode, std::int64_t)> OnWorkBegin;
    std::function<void(TWorkMode)> OnWorkEnd;

protected:
    void StartWork(TWorkMode mode, std::int64_t size);
    void FinishWork(TWorkMode mode);
    void ReportStatus(const std::string& text);

    // All output goes through these: every line that begins with "." gets
    // another in front.
    void SendBodyBytes(std::string_view bytes);
    void SendBodyLine(std::string_view text);
    void SendBodyLines(const TStrings& lines);
    // Header output, in the header block or a part's header: a line break
    // inside a line continues the header instead of starting one.
    void SendHeaderLine(std::string_view text);
    void SendHeaderLines(const TStrings& lines);

private:
    void WriteMultipartBody(TIdMessage& msg);
    void WriteAlternativeBlock(TIdMessage& msg);
    // Each text part behind a delimiter line of boundary, then the closing one.
    void WriteTextParts(TIdMessage& msg, std::string_view boundary, bool emptyLineAfterEach);
    void WriteAttachmentPart(TIdAttachment& attachment, std::string_view boundary, bool mime);
    void WriteBodyWithoutAttachments(TIdMessage& msg);
    void WriteQuotedPrintableLine(std::string_view line);

    TIdTCPConnection& FConnection;
    TTransfer FTransfer = TTransfer::bit8;
    bool FAtLineStart = true;
    int FWorkLevel = 0;
};

// Writes the message to a stream: a message client's buffered line writer
// pointed at the stream, as a stored message is read through one.
void WriteMessageToStream(TIdMessage& msg, TStream& destination, bool headerOnly = false);
