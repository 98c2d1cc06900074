// Both dialogues against real SMTP and POP3 servers on this machine (their
// ports and the mailbox user come from the environment, see scripts/test.sh).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include "../mail/MailTestSupport.h"
#include "Base64Lines.h"
#include "Exceptions.h"
#include "FileUtils.h"
#include "IdTCPClient.h"
#include "MailDialogues.h"
#include "ProtocolLog.h"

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
        try {
            dialogue();
        } catch (...) {
            client.CloseConnection();
            throw;
        }
        client.CloseConnection();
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
        const std::string reply = client.LastReply().Text().IsEmpty() ? "" : client.LastReply().Text()[0];
        client.SendLine("QUIT");
        client.CloseConnection();
        if (reply.rfind("+OK ", 0) != 0) return -1;
        return std::atoi(reply.c_str() + 4);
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
    const TempFile allBytesFile(allBytes);
    const TempFile bigFile(big);
    const std::string subject = "Round trip " + std::to_string(::getpid()) + "-" +
                                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());

    TSendRequest request = SendRequest();
    request.Subject = subject;
    request.BodyText = "Two files follow.\r\n.\r\nEnd.";
    request.Attachments = {{"all-bytes.bin", allBytesFile.Path()}, {"big.bin", bigFile.Path()}};
    const int before = WaitingMessages();
    ASSERT_GE(before, 0);
    TIdTCPClient client;
    RecordingLog log;
    Closing(client, [&] { RunSmtpDialogue(client, request, log); });
    for (const auto& line : log.Lines) ASSERT_EQ(line.find(Base64EncodeLines(Password)), std::string::npos);

    // Delivery is asynchronous: wait for the count to grow, then look for
    // the message by its subject (other runs may share the mailbox).
    std::optional<TFetchedMail> found;
    int seen = before;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!found && std::chrono::steady_clock::now() < deadline) {
        const int waiting = WaitingMessages();
        if (waiting > seen) {
            seen = waiting;
            for (auto& row : FetchAll())
                if (row.Subject == subject) found = std::move(row);
        }
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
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

}  // namespace
