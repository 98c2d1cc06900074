#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "Base64Lines.h"
#include "Classes.h"
#include "IdTCPClient.h"
#include "MailDialogues.h"
#include "ProtocolLog.h"

namespace {

constexpr const char* MailerName = "Ravenquill";

// Big pieces go to the connection's write buffer in slices of this size, so
// the buffer never has to hold a whole attachment.
constexpr std::size_t SendSlice = 64 * 1024;

// An attachment's base64 text is made, logged and sent in runs of whole
// 57-byte groups (8192 lines of 76 characters): the full text of a big file
// never exists at once, and the run buffer is reused for every run.
constexpr std::size_t EncodeRunBytes = 57 * 8192;

void SendSliced(TIdTCPConnection& connection, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto n = std::min(bytes.size(), SendSlice);
        connection.SendBytes(bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
}

bool StartsLine(std::string_view text, std::size_t pos) {
    return pos == 0 || (pos >= 2 && text[pos - 2] == '\r' && text[pos - 1] == '\n');
}

// Sends text with one more period in front of every period that starts it
// or follows a CR LF in it, so that no line can end the data early. Text
// without such a period goes out as it stands, without being copied.
void SendTransparent(TIdTCPConnection& connection, std::string_view text) {
    std::size_t from = 0;
    for (auto pos = text.find('.'); pos != std::string_view::npos; pos = text.find('.', pos + 1)) {
        if (!StartsLine(text, pos)) continue;
        SendSliced(connection, text.substr(from, pos - from));
        connection.SendBytes(".");
        from = pos;
    }
    SendSliced(connection, text.substr(from));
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

// The lines of one run of a file's base64 text; every run but the last ends
// with the CR LF that separates it from the next.
void EncodeRun(std::string_view bytes, bool last, std::string& run) {
    const auto n = static_cast<std::uint32_t>(bytes.size());
    run.resize(Base64EncodedLength(n) + (last ? 0 : 2));
    Base64EncodeBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), n, run.data());
    if (!last) run.replace(run.size() - 2, 2, "\r\n");
}

void SendAttachmentBody(TIdTCPConnection& connection, TProtocolLog& log, const std::string& path) {
    const std::string content = ReadFileToString(path);
    std::string run;
    for (std::size_t offset = 0; offset < content.size();) {
        const auto n = std::min(EncodeRunBytes, content.size() - offset);
        EncodeRun(std::string_view(content).substr(offset, n), offset + n == content.size(), run);
        // A run starts a line, so the period rule holds for it as for the whole.
        log.LogCommand(run);
        SendTransparent(connection, run);
        offset += n;
    }
    connection.SendBytes("\r\n");
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string AttachmentHeader(const std::string& caption) {
    return "Content-Type: application/octet-stream; name=" + Quoted(caption) +
           "\r\n"
           "Content-Disposition: attachment; filename=" +
           Quoted(caption) +
           "\r\n"
           "Content-Transfer-Encoding: base64\r\n";
}

std::string ContentTypeLines(bool multipart) {
    if (!multipart) return "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=windows-1251";
    return "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=" + Quoted(MailBoundary);
}

// Fails before anything is sent when a file to attach cannot be read: an
// attachment that silently went out empty would look sent to the user.
void CheckAttachmentsReadable(const TSendRequest& request) {
    for (const auto& attachment : request.Attachments) TFileStream probe(attachment.Path, fmOpenRead);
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

void MessageText(TIdTCPConnection& connection, TProtocolLog& log, const TSendRequest& request) {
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
    for (const auto& attachment : request.Attachments) {
        SendPiece(connection, log, delimiter);
        SendPieceEndingInEmptyLine(connection, log, AttachmentHeader(attachment.Caption));
        SendAttachmentBody(connection, log, attachment.Path);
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
    CheckAttachmentsReadable(request);
    client.Host = request.Server;
    client.Port = request.Port;
    client.OpenConnection();
    Greeting(client, log);
    Envelope(client, log, request);
    MessageText(client, log, request);
    EndOfData(client, log);
    Quit(client, log);
}
