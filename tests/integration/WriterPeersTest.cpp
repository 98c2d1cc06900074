// Messages written by the message client straight onto an SMTP connection
// to a real server, then taken from the delivered mailbox and read back:
// the server's own end-of-data rule sees every line the writer puts out.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "FileBytes.h"
#include "MessageDump.h"
#include "RoundTripMessages.h"
#include "base/ViewStream.h"
#include "mime/IdMessage.h"
#include "mime/IdMessageClient.h"

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The delivered message whose text holds marker, from the Maildir's new and
// cur folders; "" when none has arrived within the time allowed.
std::string DeliveredMessage(const std::string& maildir, const std::string& marker) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const char* folder : {"/new", "/cur"}) {
            const std::string path = maildir + folder;
            DIR* dir = ::opendir(path.c_str());
            if (dir == nullptr) continue;
            std::string found;
            while (const dirent* entry = ::readdir(dir)) {
                std::string text;
                if (entry->d_name[0] != '.' && ReadWholeFile(path + "/" + entry->d_name, text) &&
                    text.find(marker) != std::string::npos)
                    found = text;
            }
            ::closedir(dir);
            if (!found.empty()) return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

class WriterPeers : public ::testing::TestWithParam<TRoundTripCase> {
protected:
    void SetUp() override {
        if (Env("RQ_SMTP_NOAUTH_PORT").empty()) {
            if (Env("RQ_REQUIRE_PEERS") == "1") FAIL() << "RQ_REQUIRE_PEERS=1 but RQ_SMTP_NOAUTH_PORT is not set";
            GTEST_SKIP() << "no mail servers running (RQ_SMTP_NOAUTH_PORT is not set)";
        }
    }

    // The SMTP dialogue around the writer: the writer puts nothing at the
    // end, so the line "." is the caller's.
    static void Send(TIdMessage& msg) {
        TIdMessageClient client;
        client.Host = Env("RQ_HOST").empty() ? "127.0.0.1" : Env("RQ_HOST");
        client.Port = std::atoi(Env("RQ_SMTP_NOAUTH_PORT").c_str());
        const std::string address = Env("RQ_ADDR");
        client.OpenConnection();
        client.ReadCheckedReply(std::vector<std::int16_t>{220});
        client.SendCommand("HELO writer.test", 250);
        client.SendCommand("MAIL FROM:<" + address + ">", 250);
        client.SendCommand("RCPT TO:<" + address + ">", {250, 251});
        client.SendCommand("DATA", 354);
        client.BeginWriteBuffer();
        client.WriteMessage(msg, false);
        client.SendCommand(".", 250);
        client.SendLine("QUIT");
        client.CloseConnection();
    }
};

TEST_P(WriterPeers, AMessageSentThroughTheServerReadsBackAsWritten) {
    const auto& c = GetParam();
    const std::string subject = std::string("Writer ") + c.name + " " + std::to_string(::getpid()) + "-" +
                                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    TIdMessage msg;
    BuildMessage(c, msg, subject);
    Send(msg);

    const std::string delivered = DeliveredMessage(Env("RQ_MAILDIR"), "Subject: " + subject);
    ASSERT_FALSE(delivered.empty()) << "not delivered: " << subject;
    const std::string stored = EmlToRawMessage(delivered);
    TIdMessage read;
    TViewStream stream(stored);
    read.ParseFromStream(stream, false);
    EXPECT_EQ(read.Subject, subject);
    EXPECT_EQ(ReadBackDifferences(c, read), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Messages, WriterPeers, ::testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) { return TestNameOf(info.param); });

}  // namespace
