// Plays the input as everything a server sends, through the real SMTP or
// POP3 dialogue (the first byte picks which, and whether the SMTP dialogue
// authenticates): the reply reader, the code checks, the message count, the
// retrieval loop and the log all see hostile bytes. The client connects a
// stream handler instead of a socket, so no network is involved and every
// run is repeatable. Only the sanitizers judge.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "mail/Pop3Dialogue.h"
#include "mail/ProtocolLog.h"
#include "mail/SmtpDialogue.h"
#include "net/IdIOHandlerStream.h"
#include "net/IdTCPClient.h"

namespace {

class TRecordedServerClient : public TIdTCPClient {
public:
    explicit TRecordedServerClient(std::string_view replies) : FReplies(std::string(replies)) {}
    void OpenConnection() override {
        CloseConnection();
        SetIOHandler(std::make_unique<TIdIOHandlerStream>(&FReplies, &FSent));
    }

private:
    TMemoryStream FReplies;
    TMemoryStream FSent;
};

// Keeps the lines' total length, so that building them is not optimised away.
class TCountingLog : public TProtocolLog {
public:
    void AddLogLine(std::string_view line) override { Bytes += line.size(); }
    std::size_t Bytes = 0;
};

void PlaySmtp(std::string_view replies, bool authenticate, TProtocolLog& log) {
    TRecordedServerClient client(replies);
    TSendRequest request;
    request.Server = "smtp.example.org";
    request.Authenticate = authenticate;
    request.Login = "user";
    request.Password = "secret";
    request.Sender = "from@example.org";
    request.Recipient = "to@example.org";
    request.Subject = "Test";
    request.BodyText = "Hello\r\n.\r\n..dot\r\nend";
    RunSmtpDialogue(client, request, log);
}

void PlayPop3(std::string_view replies, TProtocolLog& log) {
    TRecordedServerClient client(replies);
    TFetchRequest request;
    request.Server = "pop.example.org";
    request.Login = "user";
    request.Password = "secret";
    std::size_t kept = 0;
    RunPop3Dialogue(client, request, log, [&kept](TFetchedMail&& mail) { kept += mail.RawText.size(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view replies(reinterpret_cast<const char*>(data) + 1, size - 1);
    TCountingLog log;
    try {
        if (data[0] & 1)
            PlayPop3(replies, log);
        else
            PlaySmtp(replies, (data[0] & 2) != 0, log);
    } catch (const Exception&) {
        // Refused replies, broken lines and the end of the recording are
        // the dialogues' reported errors, not faults.
    }
    return 0;
}
