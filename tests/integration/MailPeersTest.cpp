// Both dialogues against real SMTP and POP3 servers on this machine (their
// ports and the mailbox user come from the environment, see scripts/test.sh).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include "ByteMixes.h"
#include "RecordingLog.h"
#include "ScratchFile.h"
#include "base/Exceptions.h"
#include "base/FileUtils.h"
#include "base/ScopeExit.h"
#include "mail/Base64Lines.h"
#include "mail/Pop3Dialogue.h"
#include "mail/ProtocolLog.h"
#include "mail/SmtpDialogue.h"
#include "net/IdTCPClient.h"

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

class MailPeers : public ::testing::Test {
protected:
    void SetUp() override {
        if (Env("RQ_SMTP_PORT").empty()) {
            if (Env("RQ_REQUIRE_PEERS") == "1") FAIL() << "RQ_REQUIRE_PEERS=1 but RQ_SMTP_PORT is not set";
            GTEST_SKIP() << "no mail servers running (RQ_SMTP_PORT is not set)";
        }
        Host = Env("RQ_HOST").empty() ? "127.0.0.1" : Env("RQ_HOST");
        SmtpPort = std::atoi(Env("RQ_SMTP_PORT").c_str());
        Pop3Port = std::atoi(Env("RQ_POP3_PORT").c_str());
        User = Env("RQ_USER");
        Password = Env("RQ_PASS");
        Address = Env("RQ_ADDR").empty() ? User + "@example.test" : Env("RQ_ADDR");
        ASSERT_GT(Pop3Port, 0) << "RQ_POP3_PORT is not set";
    }

    TSendRequest SendRequest() const {
        TSendRequest request;
        request.Server = Host;
        request.Port = SmtpPort;
        request.Authenticate = true;
        request.Login = User;
        request.Password = Password;
        request.Sender = Address;
        request.Recipient = Address;
        return request;
    }

    TFetchRequest FetchRequest() const {
        TFetchRequest request;
        request.Server = Host;
        request.Port = Pop3Port;
        request.Login = User;
        request.Password = Password;
        return request;
    }

    // Runs a dialogue the way the windows do: the connection is closed
    // afterwards, whatever happened.
    template <class Dialogue>
    static void Closing(TIdTCPClient& client, Dialogue dialogue) {
        const TScopeExit close([&client] { client.CloseConnection(); });
        dialogue();
    }

    std::vector<TFetchedMail> FetchAll() const {
        std::vector<TFetchedMail> rows;
        TIdTCPClient client;
        RecordingLog log;
        Closing(client, [&] {
            RunPop3Dialogue(client, FetchRequest(), log, [&](TFetchedMail&& mail) { rows.push_back(std::move(mail)); });
        });
        return rows;
    }

    // The number of waiting messages, asked in a session of its own.
    int WaitingMessages() const {
        TIdTCPClient client;
        client.Host = Host;
        client.Port = Pop3Port;
        client.OpenConnection();
        client.ReadReply();
        client.SendCommand("USER " + User, std::int16_t{-1});
        client.SendCommand("PASS " + Password, std::int16_t{-1});
        client.SendCommand("STAT", std::int16_t{-1});
        const std::string reply(client.LastReply().Text().IsEmpty() ? "" : client.LastReply().Text().LineAt(0));
        client.SendLine("QUIT");
        client.CloseConnection();
        if (reply.rfind("+OK ", 0) != 0) return -1;
        return std::atoi(reply.c_str() + 4);
    }

    // Delivery is asynchronous: waits for the count to grow past before, then
    // looks for the message by its subject (other runs may share the mailbox).
    std::optional<TFetchedMail> AwaitMessage(const std::string& subject, int before) const {
        int seen = before;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            const int waiting = WaitingMessages();
            if (waiting > seen) {
                seen = waiting;
                for (auto& row : FetchAll())
                    if (row.Subject == subject) return std::move(row);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    std::string Host;
    int SmtpPort = 0;
    int Pop3Port = 0;
    std::string User;
    std::string Password;
    std::string Address;
};

TEST_F(MailPeers, MessageWithTwoAttachmentsComesBackWhole) {
    const std::string allBytes = AllByteValues();
    const std::string big = RandomBytes(5u << 20);
    const TScratchFile allBytesFile(allBytes);
    const TScratchFile bigFile(big);
    const std::string subject = "Round trip " + std::to_string(::getpid()) + "-" +
                                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());

    TSendRequest request = SendRequest();
    request.Subject = subject;
    request.BodyText = "Two files follow.\r\n.\r\nEnd.";
    request.Attachments = {{"all-bytes.bin", allBytesFile.Path}, {"big.bin", bigFile.Path}};
    const int before = WaitingMessages();
    ASSERT_GE(before, 0);
    TIdTCPClient client;
    RecordingLog log;
    Closing(client, [&] { RunSmtpDialogue(client, request, log); });
    for (const auto& line : log.Lines) ASSERT_EQ(line.find(Base64EncodeLines(Password)), std::string::npos);

    const std::optional<TFetchedMail> found = AwaitMessage(subject, before);
    ASSERT_TRUE(found) << "the message did not arrive within 30 s";

    EXPECT_EQ(found->From, Address);
    EXPECT_EQ(found->To, Address);
    const std::string& raw = found->RawText;
    const std::string delimiter = std::string("--") + MailBoundary;
    const std::vector<std::string> expectedParts = {
        std::string("X-Mailer: Ravenquill\r\n"), "Subject: " + subject + "\r\n",
        "Content-Type: multipart/mixed; boundary=\"" + std::string(MailBoundary) + "\"\r\n",
        // The server undoes the doubled period and the POP3 server doubles it again.
        std::string("\r\nTwo files follow.\r\n..\r\nEnd.\r\n"),
        std::string("Content-Disposition: attachment; filename=\"all-bytes.bin\"\r\n"),
        "\r\n" + Base64EncodeLines(allBytes) + "\r\n" + delimiter + "\r\n",
        std::string("Content-Disposition: attachment; filename=\"big.bin\"\r\n"),
        "\r\n" + Base64EncodeLines(big) + "\r\n" + delimiter + "--\r\n.\r\n"};
    for (const auto& expected : expectedParts)
        EXPECT_NE(raw.find(expected), std::string::npos) << expected.substr(0, 200);
    EXPECT_TRUE(raw.ends_with("\r\n.\r\n"));
}

TEST_F(MailPeers, WrongPop3PasswordIsAnErrorNotAnEmptyMailbox) {
    TFetchRequest request = FetchRequest();
    request.Password += "-wrong";
    TIdTCPClient client;
    RecordingLog log;
    std::vector<TFetchedMail> rows;
    try {
        Closing(client, [&] {
            RunPop3Dialogue(client, request, log, [&](TFetchedMail&& mail) { rows.push_back(std::move(mail)); });
        });
        FAIL() << "no error raised";
    } catch (const EIdProtocolReplyError& e) {
        EXPECT_EQ(e.ReplyCode(), 0);
        EXPECT_TRUE(e.Message().starts_with("-ERR")) << e.Message();
        EXPECT_TRUE(e.Message().ends_with("\r\n"));
    }
    EXPECT_TRUE(rows.empty());
    ASSERT_FALSE(log.Lines.empty());
    EXPECT_EQ(log.Lines.back(), "> PASS " + std::string(request.Password.size(), '*'));
}

TEST_F(MailPeers, WrongSmtpPasswordIsRefusedWith535) {
    TSendRequest request = SendRequest();
    request.Password += "-wrong";
    request.Subject = "never sent";
    TIdTCPClient client;
    RecordingLog log;
    try {
        Closing(client, [&] { RunSmtpDialogue(client, request, log); });
        FAIL() << "no error raised";
    } catch (const EIdProtocolReplyError& e) {
        EXPECT_EQ(e.ReplyCode(), 535);
    }
    EXPECT_FALSE(client.Connected());
}

// Messages in the second user's mailbox, new and read, counted on disk.
std::size_t SecondMailboxCount() {
    const std::string maildir = Env("RQ_MAILDIR2");
    std::size_t count = 0;
    for (const char* sub : {"/new", "/cur"}) {
        std::error_code error;
        for (auto it = std::filesystem::directory_iterator(maildir + sub, error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error))
            ++count;
    }
    return count;
}

std::string UniqueSubject(const char* what) {
    return std::string(what) + " " + std::to_string(::getpid()) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

// A body line "." after a bare LF would end the data early at this server,
// and what follows would run as commands: a hidden second message to the
// other user, with success reported. The period is doubled, so the whole
// text arrives as the one message's body and nothing else is delivered.
TEST_F(MailPeers, BodyLinesAfterBareLineBreaksCannotEndTheData) {
    ASSERT_FALSE(Env("RQ_MAILDIR2").empty());
    const std::size_t secondBefore = SecondMailboxCount();
    const std::string subject = UniqueSubject("Transparency");
    TSendRequest request = SendRequest();
    request.Subject = subject;
    request.BodyText = "before\n.\nMAIL FROM:<" + Address + ">\nRCPT TO:<" + Env("RQ_ADDR2") +
                       ">\nDATA\nX-Hidden: yes\n\nhidden\n.\r.\rafter";
    const int before = WaitingMessages();
    ASSERT_GE(before, 0);
    TIdTCPClient client;
    RecordingLog log;
    Closing(client, [&] { RunSmtpDialogue(client, request, log); });

    const std::optional<TFetchedMail> found = AwaitMessage(subject, before);
    ASSERT_TRUE(found) << "the message did not arrive within 30 s";
    EXPECT_NE(found->RawText.find("RCPT TO:<" + Env("RQ_ADDR2") + ">"), std::string::npos);
    EXPECT_NE(found->RawText.find("after"), std::string::npos);
    // A hidden message would have been delivered together with this one.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(SecondMailboxCount(), secondBefore);
}

struct InjectionCase {
    const char* name;
    std::string TSendRequest::*field;
    std::string value;
};

std::ostream& operator<<(std::ostream& os, const InjectionCase& c) { return os << c.name; }

class MailPeersInjection : public MailPeers, public ::testing::WithParamInterface<InjectionCase> {};

// A pasted line break in a field stops the send before anything reaches the
// server: no second recipient, no message ended early, nothing delivered.
TEST_P(MailPeersInjection, SendStopsBeforeTheServerSeesAnything) {
    ASSERT_FALSE(Env("RQ_MAILDIR2").empty());
    const std::size_t secondBefore = SecondMailboxCount();
    TSendRequest request = SendRequest();
    request.Subject = UniqueSubject("Injection");
    request.*GetParam().field = GetParam().value;
    TIdTCPClient client;
    RecordingLog log;
    EXPECT_THROW(Closing(client, [&] { RunSmtpDialogue(client, request, log); }), EIdLineBreakInField);
    EXPECT_TRUE(log.Lines.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The first user's mailbox is shared with the other tests running now;
    // the second one receives only what a hidden command would send there.
    EXPECT_EQ(SecondMailboxCount(), secondBefore);
}

INSTANTIATE_TEST_SUITE_P(Fields, MailPeersInjection,
                         ::testing::Values(InjectionCase{"SecondRecipient", &TSendRequest::Recipient,
                                                         Env("RQ_ADDR") + ">\r\nRCPT TO:<" + Env("RQ_ADDR2")},
                                           InjectionCase{"SubjectEndingTheData", &TSendRequest::Subject,
                                                         "s\n.\nMAIL FROM:<" + Env("RQ_ADDR") + ">\nRCPT TO:<" +
                                                             Env("RQ_ADDR2") + ">\nDATA\nhidden\n.\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A password pasted with "DELE n" and "QUIT" after line breaks would delete
// a message while the log shows only the masked PASS line.
TEST_F(MailPeers, PasswordWithCommandsDeletesNothing) {
    const std::string subject = UniqueSubject("Keep me");
    TSendRequest send = SendRequest();
    send.Subject = subject;
    const int before = WaitingMessages();
    TIdTCPClient client;
    RecordingLog log;
    Closing(client, [&] { RunSmtpDialogue(client, send, log); });
    ASSERT_TRUE(AwaitMessage(subject, before));

    TFetchRequest request = FetchRequest();
    // The message's number: DELE aims at it.
    const auto listed = FetchAll();
    const auto mine =
        std::find_if(listed.begin(), listed.end(), [&](const TFetchedMail& row) { return row.Subject == subject; });
    ASSERT_NE(mine, listed.end());
    request.Password += "\r\nDELE " + std::to_string(mine - listed.begin() + 1) + "\r\nQUIT";
    RecordingLog fetchLog;
    EXPECT_THROW(
        Closing(
            client,
            [&] { RunPop3Dialogue(client, request, fetchLog, [](TFetchedMail&&) { FAIL() << "a message arrived"; }); }),
        EIdLineBreakInField);
    EXPECT_TRUE(fetchLog.Lines.empty());
    // Other tests add to the same mailbox meanwhile: look for the message
    // itself rather than at the count.
    const auto rows = FetchAll();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const TFetchedMail& row) { return row.Subject == subject; }));
}

}  // namespace
