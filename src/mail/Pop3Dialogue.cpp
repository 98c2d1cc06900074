#include <algorithm>
#include <string>
#include <string_view>

#include "IdTCPClient.h"
#include "MailDialogues.h"
#include "ProtocolLog.h"
#include "StrUtils.h"

namespace {

// The first message's text starts with this much room; later ones start
// with the size of the one before, up to a cap, so a mailbox of similar
// messages builds each text without growing it, and one huge message does
// not make every later row hold a huge buffer.
constexpr std::size_t FirstRawTextReserve = 16 * 1024;
constexpr std::size_t MaxRawTextReserve = 1024 * 1024;

// True when the reply just read is positive ("+OK" in any case).
bool ReadOkReply(TIdTCPConnection& connection) {
    connection.ReadReply();
    return LocaleSameTextIgnoreCase(connection.LastReply().TextCode(), "+OK");
}

// A refused reply ends the dialogue without being logged. It is raised, not
// swallowed: a wrong password must not look like an empty mailbox.
void ReadPositiveReply(TIdTCPConnection& connection, TProtocolLog& log) {
    if (!ReadOkReply(connection)) connection.RaiseReplyError();
    log.LogReply(connection.LastReply());
}

void Command(TIdTCPConnection& connection, TProtocolLog& log, std::string_view line, std::string_view logText) {
    log.LogCommand(logText);
    connection.SendLine(line);
    ReadPositiveReply(connection, log);
}

void Login(TIdTCPConnection& connection, TProtocolLog& log, const TFetchRequest& request) {
    const std::string user = "USER " + request.Login;
    Command(connection, log, user, user);
    Command(connection, log, "PASS " + request.Password, "PASS " + std::string(request.Password.size(), '*'));
}

// The count follows the status word and ends at the next blank; a count
// without a blank after it reads as an empty text and is refused.
int MessageCount(const TIdRFCReply& reply) {
    if (reply.Text().IsEmpty()) return 0;
    const std::string_view first = reply.Text()[0];
    const std::string_view rest = first.size() > 4 ? first.substr(4) : std::string_view();
    if (rest.empty()) return 0;
    const auto blank = rest.find(' ');
    return ParseIntStrict(blank == std::string_view::npos ? std::string_view() : rest.substr(0, blank));
}

int Stat(TIdTCPConnection& connection, TProtocolLog& log) {
    Command(connection, log, "STAT", "STAT");
    return MessageCount(connection.LastReply());
}

// Keeps the trimmed rest of a line that begins with "From:", "To:" or
// "Subject:" (ASCII letters in any case); a later line replaces an earlier.
void TakeHeaderValue(std::string_view line, TFetchedMail& mail) {
    const std::string prefix = AsciiUpperCase(line.substr(0, 8));
    const std::string_view upper = prefix;
    if (upper.starts_with("FROM:"))
        mail.From = TrimBlanks(line.substr(5));
    else if (upper.starts_with("TO:"))
        mail.To = TrimBlanks(line.substr(3));
    else if (upper.starts_with("SUBJECT:"))
        mail.Subject = TrimBlanks(line.substr(8));
}

// Reads the lines of one retrieved message up to the line "." alone, each
// kept as received (dot-stuffing intact) and followed by CR LF.
TFetchedMail ReadMessage(TIdTCPConnection& connection, std::size_t reserve) {
    TFetchedMail mail;
    mail.RawText.reserve(reserve);
    for (;;) {
        const std::string line = connection.ReceiveLine();
        TakeHeaderValue(line, mail);
        mail.RawText.append(line).append("\r\n");
        if (line == ".") return mail;
    }
}

void RetrieveAll(TIdTCPConnection& connection, TProtocolLog& log, int count,
                 const std::function<void(TFetchedMail&&)>& onMail) {
    std::size_t reserve = FirstRawTextReserve;
    for (int n = 1; n <= count; ++n) {
        const std::string retr = "RETR " + IntToDecimal(n);
        Command(connection, log, retr, retr);
        TFetchedMail mail = ReadMessage(connection, reserve);
        reserve = std::min(mail.RawText.size(), MaxRawTextReserve);
        onMail(std::move(mail));
    }
}

}  // namespace

// No QUIT: the messages stay on the server, and the caller closes the line.
void RunPop3Dialogue(TIdTCPClient& client, const TFetchRequest& request, TProtocolLog& log,
                     const std::function<void(TFetchedMail&&)>& onMail) {
    client.Host = request.Server;
    client.Port = request.Port;
    client.OpenConnection();
    ReadPositiveReply(client, log);
    Login(client, log, request);
    RetrieveAll(client, log, Stat(client, log), onMail);
}
