#include "mail/SmtpDialogue.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileReader.h"
#include "mail/Base64Lines.h"
#include "mail/ProtocolLog.h"
#include "mail/RequestChecks.h"
#include "mime/IdEMailAddress.h"
#include "net/IdTCPClient.h"

// A neutral name: the client has no public host name of its own to give.
const char* const ClientHostName = "localhost.localdomain";
const char* const MailBoundary = "Ravenquill_by_Brackmoor";

namespace {

constexpr const char* MailerName = "Ravenquill";

// An attachment's base64 text is made, logged and sent in runs of whole
// 57-byte groups (8192 lines of 76 characters): the file is read straight
// into one reused buffer and encoded into another, so neither the file nor
// its text ever exists whole in memory.
constexpr std::size_t EncodeRunBytes = 57 * 8192;

// A period at the start of the text or after any line break the server may
// see (CR LF, a bare LF or a bare CR) starts a line there.
bool StartsLine(std::string_view text, std::size_t pos) {
    return pos == 0 || text[pos - 1] == '\n' || text[pos - 1] == '\r';
}

// Sends text with one more period in front of every period that starts a
// line in it, so that no line can end the data early. Text without such a
// period goes out as it stands, without being copied.
void SendTransparent(TIdTCPConnection& connection, std::string_view text) {
    std::size_t from = 0;
    for (auto pos = text.find('.'); pos != std::string_view::npos; pos = text.find('.', pos + 1)) {
        if (!StartsLine(text, pos)) continue;
        connection.SendBytes(text.substr(from, pos - from));
        connection.SendBytes(".");
        from = pos;
    }
    connection.SendBytes(text.substr(from));
}

// One piece of the message text: logged as it stands, sent transparently
// with CR LF after it.
void SendPiece(TIdTCPConnection& connection, TProtocolLog& log, std::string_view piece) {
    log.LogCommand(piece);
    SendTransparent(connection, piece);
    connection.SendBytes("\r\n");
}

// A piece that ends in CR LF puts an empty line on the wire; the extra break
// makes that line show in the log too.
void SendPieceEndingInEmptyLine(TIdTCPConnection& connection, TProtocolLog& log, const std::string& piece) {
    log.LogCommand(piece + "\r\n");
    SendTransparent(connection, piece);
    connection.SendBytes("\r\n");
}

// The two buffers every attachment of one message reuses; the file's bytes
// are read over whatever the buffer held, so it is never filled first.
struct TRunBuffers {
    std::unique_ptr<char[]> Bytes = std::make_unique_for_overwrite<char[]>(EncodeRunBytes);
    std::string Text;
};

// The lines of one run of a file's base64 text, without a break after them.
void EncodeRun(std::string_view bytes, std::string& text) {
    const auto n = static_cast<std::uint32_t>(bytes.size());
    text.resize(Base64EncodedLength(n));
    Base64EncodeBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), n, text.data());
}

// Base64 text holds no period, so the runs go out as they are; each run
// after the first is parted from the one before by CR LF.
void SendAttachmentBody(TIdTCPConnection& connection, TProtocolLog& log, TFileReader& file, TRunBuffers& buffers) {
    for (bool first = true;; first = false) {
        const std::size_t n = file.ReadRun(buffers.Bytes.get(), EncodeRunBytes);
        if (n == 0) break;
        EncodeRun(std::string_view(buffers.Bytes.get(), n), buffers.Text);
        log.LogCommand(buffers.Text);
        if (!first) connection.SendBytes("\r\n");
        connection.SendBytes(buffers.Text);
        if (n < EncodeRunBytes) break;
    }
    connection.SendBytes("\r\n");
}

// The caption cannot leave its quotes, whatever the file is called: a quote
// in it would end the name early for every reader.
std::string AttachmentHeader(const std::string& caption) {
    const std::string name = QuoteWithEscapes(caption);
    return "Content-Type: application/octet-stream; name=" + name +
           "\r\n"
           "Content-Disposition: attachment; filename=" +
           name +
           "\r\n"
           "Content-Transfer-Encoding: base64\r\n";
}

std::string ContentTypeLines(bool multipart) {
    if (!multipart) return "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=windows-1251";
    return "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=" + QuoteWithEscapes(MailBoundary);
}

// Every file is opened before anything is sent: one that cannot be read
// fails the send at once, where an attachment that silently went out empty
// would look sent to the user.
std::vector<TFileReader> OpenAttachments(const TSendRequest& request) {
    std::vector<TFileReader> files;
    files.reserve(request.Attachments.size());
    for (const auto& attachment : request.Attachments) files.emplace_back(attachment.Path);
    return files;
}

// AUTH LOGIN takes each value as one base64 line; a long value broken into
// several lines would reach the server as separate, wrong answers.
std::string Base64OneLine(const std::string& text) {
    std::string encoded = Base64EncodeLines(text);
    std::erase_if(encoded, [](char c) { return c == '\r' || c == '\n'; });
    return encoded;
}

std::string Masked(const std::string& text) {
    std::string masked = text;
    for (auto& c : masked)
        if (c != '\r' && c != '\n') c = '*';
    return masked;
}

void Command(TIdTCPConnection& connection, TProtocolLog& log, const std::string& line,
             std::initializer_list<std::int16_t> allowed) {
    log.LogCommand(line);
    connection.SendCommand(line, allowed);
    log.LogReply(connection.LastReply());
}

void Greeting(TIdTCPConnection& connection, TProtocolLog& log) {
    const std::int16_t allowed[] = {220};
    connection.ReadCheckedReply(allowed);
    log.LogReply(connection.LastReply());
}

void Authenticate(TIdTCPConnection& connection, TProtocolLog& log, const TSendRequest& request) {
    Command(connection, log, "AUTH LOGIN", {334});
    Command(connection, log, Base64OneLine(request.Login), {334});
    const std::string password = Base64OneLine(request.Password);
    log.LogCommand(Masked(password));
    connection.SendCommand(password, {235});
    log.LogReply(connection.LastReply());
}

void Envelope(TIdTCPConnection& connection, TProtocolLog& log, const TSendRequest& request) {
    Command(connection, log, std::string("HELO ") + ClientHostName, {250});
    if (request.Authenticate) Authenticate(connection, log, request);
    Command(connection, log, "MAIL FROM:<" + request.Sender + ">", {250});
    Command(connection, log, "RCPT TO:<" + request.Recipient + ">", {250, 251});
    Command(connection, log, "DATA", {354});
}

void MessageText(TIdTCPConnection& connection, TProtocolLog& log, const TSendRequest& request,
                 std::vector<TFileReader>& files) {
    const bool multipart = !request.Attachments.empty();
    const std::string delimiter = std::string("--") + MailBoundary;
    connection.BeginWriteBuffer();
    SendPiece(connection, log, std::string("X-Mailer: ") + MailerName);
    SendPiece(connection, log, "From: " + request.Sender);
    SendPiece(connection, log, "To: " + request.Recipient);
    SendPiece(connection, log, ContentTypeLines(multipart));
    SendPieceEndingInEmptyLine(connection, log, "Subject: " + request.Subject + "\r\n");
    if (multipart) SendPieceEndingInEmptyLine(connection, log, delimiter + "\r\n");
    SendPiece(connection, log, request.BodyText);
    TRunBuffers buffers;
    for (std::size_t i = 0; i < files.size(); ++i) {
        SendPiece(connection, log, delimiter);
        SendPieceEndingInEmptyLine(connection, log, AttachmentHeader(request.Attachments[i].Caption));
        SendAttachmentBody(connection, log, files[i], buffers);
    }
    if (multipart) SendPiece(connection, log, delimiter + "--");
    connection.EndWriteBuffer();
}

void EndOfData(TIdTCPConnection& connection, TProtocolLog& log) {
    log.LogCommand(".");
    connection.SendCommand(".", std::int16_t{250});
    log.LogReply(connection.LastReply());
}

// The server's answer to QUIT changes nothing for the sender: not waited for.
void Quit(TIdTCPConnection& connection, TProtocolLog& log) {
    log.LogCommand("QUIT");
    connection.SendLine("QUIT");
}

}  // namespace

void RunSmtpDialogue(TIdTCPClient& client, const TSendRequest& request, TProtocolLog& log) {
    CheckSendRequest(request);
    std::vector<TFileReader> files = OpenAttachments(request);
    client.Host = request.Server;
    client.Port = request.Port;
    client.OpenConnection();
    Greeting(client, log);
    Envelope(client, log, request);
    MessageText(client, log, request, files);
    EndOfData(client, log);
    Quit(client, log);
}
