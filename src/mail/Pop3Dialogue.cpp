#include "mail/Pop3Dialogue.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Exceptions.h"
#include "base/FixedTexts.h"
#include "base/ScopeExit.h"
#include "base/StrUtils.h"
#include "mail/ProtocolLog.h"
#include "mail/RequestChecks.h"
#include "net/IdTCPClient.h"

namespace {

// A message's text is given the room its retrieval reply announces ("+OK
// n octets"), with a little more for doubled periods and line ends, so a
// big message is written once into memory instead of grown by doubling. The
// announcement is the server's word: the room taken on it is capped, and a
// text that ends far below its room gives the rest back. Without an
// announcement a text starts with the size of the one before (capped lower),
// so a mailbox of similar messages still builds each text without growing it.
constexpr std::size_t FirstRawTextReserve = 16 * 1024;
constexpr std::size_t MaxGuessedReserve = 1024 * 1024;
constexpr std::size_t MaxAnnouncedReserve = 256u << 20;

// A message's text is one answer, but a big one may rightly take hours on a
// slow line: it is cut off only when less than 4 KiB came within the last
// reply time-out. Against 120 s that is 34 bytes a second, slower than any
// line mail is fetched over, so a text that keeps moving is read to its end
// however long it takes; a server that stalls, or sends only a byte now and
// then, is cut off within about one reply time-out of slowing down.
constexpr std::size_t MinTextBytesPerReplyTimeout = 4096;

// What the fetch may still keep: each message at most its own limit, all of
// them together at most the total.
class TFetchBudget {
public:
    explicit TFetchBudget(const TFetchLimits& limits) : FLimits(limits) {}
    std::size_t ForNextMessage() const { return std::min(FLimits.MessageBytes, TotalLeft()); }
    void Keep(std::size_t bytes) { FKept += bytes; }
    // The error naming the limit that message number would pass.
    [[noreturn]] void RaisePassed(std::int64_t number) const {
        if (FLimits.MessageBytes <= TotalLeft())
            throw EIdMessageTooLarge(FormatFixed(
                FixedTexts::MessageTooLarge, {IntToDecimal(number), IntToDecimal(std::int64_t(FLimits.MessageBytes))}));
        throw EIdMessageTooLarge(
            FormatFixed(FixedTexts::FetchTooLarge, {IntToDecimal(std::int64_t(FLimits.TotalBytes))}));
    }

private:
    std::size_t TotalLeft() const { return FLimits.TotalBytes - std::min(FKept, FLimits.TotalBytes); }

    const TFetchLimits& FLimits;
    std::size_t FKept = 0;
};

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
// without a blank after it reads as an empty text and is refused, and so is
// a negative count: no mailbox holds fewer than no messages.
int MessageCount(const TIdRFCReply& reply) {
    if (reply.Text().IsEmpty()) return 0;
    const std::string_view first = reply.Text().LineAt(0);
    const std::string_view rest = first.size() > 4 ? first.substr(4) : std::string_view();
    if (rest.empty()) return 0;
    const auto blank = rest.find(' ');
    const std::string_view text = blank == std::string_view::npos ? std::string_view() : rest.substr(0, blank);
    const int count = ParseIntStrict(text);
    if (count < 0) throw EConvertError(FormatFixed(FixedTexts::InvalidInteger, {std::string(text)}));
    return count;
}

// A count past the limit is refused before the first retrieval: a server
// announcing millions of tiny messages would otherwise fill memory with rows
// while the window cannot be used.
int Stat(TIdTCPConnection& connection, TProtocolLog& log, std::int64_t limit) {
    Command(connection, log, "STAT", "STAT");
    const int count = MessageCount(connection.LastReply());
    if (count > limit)
        throw EIdTooManyMessages(FormatFixed(FixedTexts::TooManyMessages, {IntToDecimal(count), IntToDecimal(limit)}));
    return count;
}

// Keeps the trimmed rest of a line that begins with "From:", "To:" or
// "Subject:" (ASCII letters in any case); a later line replaces an earlier.
void TakeHeaderValue(std::string_view line, TFetchedMail& mail) {
    // Most lines begin with none of the three letters: spare them the rest.
    const char c = line.empty() ? '\0' : static_cast<char>(line[0] | 0x20);
    if (c != 'f' && c != 't' && c != 's') return;
    const std::string prefix = AsciiUpperCase(line.substr(0, 8));
    const std::string_view upper = prefix;
    if (upper.starts_with("FROM:"))
        mail.From = TrimBlanks(line.substr(5));
    else if (upper.starts_with("TO:"))
        mail.To = TrimBlanks(line.substr(3));
    else if (upper.starts_with("SUBJECT:"))
        mail.Subject = TrimBlanks(line.substr(8));
}

// The size a retrieval reply announces ("+OK 1234 octets"), or 0.
std::size_t AnnouncedSize(const TIdRFCReply& reply) {
    if (reply.Text().IsEmpty()) return 0;
    const std::string_view first = reply.Text().LineAt(0);
    const auto blank = first.find(' ');
    if (blank == std::string_view::npos) return 0;
    std::size_t size = 0;
    const char* begin = first.data() + blank + 1;
    const auto [end, error] = std::from_chars(begin, first.data() + first.size(), size);
    return error == std::errc() && end != begin ? size : 0;
}

std::size_t RoomFor(std::size_t announced, std::size_t previous) {
    if (announced == 0) return std::min(previous, MaxGuessedReserve);
    return std::min(announced + announced / 16 + 64, MaxAnnouncedReserve);
}

// Reads the lines of one retrieved message up to the line "." alone, each
// kept as received (dot-stuffing intact) and followed by CR LF. A text that
// would pass what the budget leaves ends the dialogue: one message, or one
// fetch, must not take all memory.
TFetchedMail ReadMessage(TIdTCPConnection& connection, std::size_t room, std::int64_t number,
                         const TFetchBudget& budget) {
    connection.BeginReplyDeadline(MinTextBytesPerReplyTimeout);
    const TScopeExit end([&connection] { connection.EndReplyDeadline(); });
    const std::size_t maxBytes = budget.ForNextMessage();
    TFetchedMail mail;
    mail.RawText.reserve(std::min(room, maxBytes));
    for (;;) {
        const std::string_view line = connection.ReceiveLineView();
        if (line.size() + 2 > maxBytes - mail.RawText.size()) budget.RaisePassed(number);
        TakeHeaderValue(line, mail);
        mail.RawText.append(line).append("\r\n");
        if (line == ".") break;
    }
    if (mail.RawText.capacity() - mail.RawText.size() > mail.RawText.size() / 8 + 4096) mail.RawText.shrink_to_fit();
    return mail;
}

void RetrieveAll(TIdTCPConnection& connection, TProtocolLog& log, int count,
                 const std::function<void(TFetchedMail&&)>& onMail, const TFetchLimits& limits) {
    TFetchBudget budget(limits);
    std::size_t previous = FirstRawTextReserve;
    // A wider counter: a count of 2^31 - 1 must not make it overflow.
    for (std::int64_t n = 1; n <= count; ++n) {
        const std::string retr = "RETR " + IntToDecimal(n);
        Command(connection, log, retr, retr);
        TFetchedMail mail =
            ReadMessage(connection, RoomFor(AnnouncedSize(connection.LastReply()), previous), n, budget);
        previous = mail.RawText.size();
        budget.Keep(previous);
        onMail(std::move(mail));
    }
}

}  // namespace

// No QUIT: the messages stay on the server, and the caller closes the line.
void RunPop3Dialogue(TIdTCPClient& client, const TFetchRequest& request, TProtocolLog& log,
                     const std::function<void(TFetchedMail&&)>& onMail, const TFetchLimits& limits) {
    CheckFetchRequest(request);
    client.Host = request.Server;
    client.Port = request.Port;
    client.OpenConnection();
    ReadPositiveReply(client, log);
    Login(client, log, request);
    RetrieveAll(client, log, Stat(client, log, limits.MessageCount), onMail, limits);
}
