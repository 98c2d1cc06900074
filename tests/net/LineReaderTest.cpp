/*
 * These tests cover how the client reads and writes lines, both against a scripted local server
 * and against in-memory streams wrapped in TIdIOHandlerStream. ReceiveLine ends a line at LF and
 * drops one CR before it. It also enforces a maximum line length, and it turns a closed peer, a
 * refused or unknown host, or a vanished peer into distinct exceptions. SendLine appends CR LF,
 * and lines can be held back between BeginWriteBuffer and EndWriteBuffer. Each network test builds
 * a ScriptedServer from Send, Close and Await steps, connects a client, and then checks what the
 * client read or what the server's ReceivedLines recorded.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ScriptedServer.h"
#include "base/Exceptions.h"
#include "base/Streams.h"
#include "net/IdIOHandlerStream.h"
#include "net/IdTCPClient.h"

namespace {

using S = ScriptedServer;

// Connects to the scripted server over loopback, so the returned client is already open and
// ReceiveLine can be called at once.
std::unique_ptr<TIdTCPClient> ConnectTo(ScriptedServer& server) {
    auto client = std::make_unique<TIdTCPClient>();
    client->Host = "127.0.0.1";
    client->Port = server.Port();
    client->OpenConnection();
    return client;
}

TEST(LineReader, StripsLfAndOneCrOnly) {
    // All the bytes go out in one send. "a\r\n" and "b\n" each end a line. "c\r\r\n" loses only
    // the CR before the LF, which leaves "c\r". The lone "\r\n" gives an empty line. The NUL
    // survives because the string is built with an explicit length of 3. After the Close step, the
    // sixth read must raise rather than return an empty line.
    ScriptedServer server({S::Send("a\r\nb\nc\r\r\n\r\n" + std::string("x\0y", 3) + "\n"), S::Close()});
    auto client = ConnectTo(server);
    EXPECT_EQ(client->ReceiveLine(), "a");
    EXPECT_EQ(client->ReceiveLine(), "b");
    EXPECT_EQ(client->ReceiveLine(), "c\r");
    EXPECT_EQ(client->ReceiveLine(), "");
    EXPECT_EQ(client->ReceiveLine(), std::string("x\0y", 3));
    EXPECT_THROW(client->ReceiveLine(), EIdConnClosedGracefully);
}

// bodyLength is filled with 'q' before the CR LF; passes says whether ReceiveLine returns it or
// raises EIdReadLnMaxLineLengthExceeded.
struct LimitCase {
    std::size_t bodyLength;  // bytes before CR LF
    bool passes;
};

std::ostream& operator<<(std::ostream& os, const LimitCase& c) { return os << c.bodyLength << " bytes"; }

class LineLimitTest : public ::testing::TestWithParam<LimitCase> {};

// The limit counts the bytes before the LF, the CR included: 16383
// characters with CR LF pass, 16384 fail.
TEST_P(LineLimitTest, AppliesToTheBytesBeforeTheLf) {
    const std::string body(GetParam().bodyLength, 'q');
    ScriptedServer server({S::Send(body + "\r\nnext\r\n"), S::Close()});
    auto client = ConnectTo(server);
    // Reading "next" afterwards shows that the reader consumed exactly the CR LF of the long line
    // and nothing more.
    if (GetParam().passes) {
        EXPECT_EQ(client->ReceiveLine(), body);
        EXPECT_EQ(client->ReceiveLine(), "next");
    } else {
        try {
            client->ReceiveLine();
            FAIL();
        } catch (const EIdReadLnMaxLineLengthExceeded& e) {
            // The exception text is compared byte for byte, so any change to the message wording
            // breaks this case.
            EXPECT_EQ(e.Message(),
                      "Max. Zeilenl\xE4nge \xFC"
                      "berschritten.");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, LineLimitTest,
                         ::testing::Values(LimitCase{0, true}, LimitCase{16383, true}, LimitCase{16384, false},
                                           LimitCase{100000, false}));

TEST(LineReader, LongLineWithoutEndFailsWithoutWaitingForTheRest) {
    // The server never finishes the line and never closes: the reader must
    // give up as soon as the limit is passed.
    ScriptedServer server({S::Send(std::string(20000, 'z')), S::Await()});
    auto client = ConnectTo(server);
    EXPECT_THROW(client->ReceiveLine(), EIdReadLnMaxLineLengthExceeded);
    // The limit error leaves the connection usable: the client can still send, and "bye" is the
    // only line the server ever receives.
    client->SendLine("bye");
    client->CloseConnection();
    EXPECT_EQ(server.ReceivedLines(), std::vector<std::string>{"bye"});
}

TEST(LineReader, ServerClosingMidLineLosesTheFragment) {
    ScriptedServer server({S::Send("whole\r\nhal"), S::Close()});
    auto client = ConnectTo(server);
    EXPECT_EQ(client->ReceiveLine(), "whole");
    // The unterminated "hal" is never returned as a line; the close shows up as
    // EIdConnClosedGracefully with this exact message.
    try {
        client->ReceiveLine();
        FAIL();
    } catch (const EIdConnClosedGracefully& e) {
        EXPECT_EQ(e.Message(), "Die Verbindung wurde erfolgreich geschlossen.");
    }
}

TEST(LineReader, LinesSplitAcrossManyPacketsComeBackWhole) {
    std::vector<ScriptedServer::Step> script;
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        // Line i is "line-" plus i plus i*37 'k's. The longest line, i=199, carries 7363 'k's,
        // which is well under the line limit.
        const std::string line = "line-" + std::to_string(i) + std::string(static_cast<std::size_t>(i * 37), 'k');
        expected += line + "|";
        // Each line arrives in three pieces; the CR and LF travel apart.
        script.push_back(S::Send(line.substr(0, line.size() / 2)));
        script.push_back(S::Send(line.substr(line.size() / 2) + "\r"));
        script.push_back(S::Send("\n"));
    }
    script.push_back(S::Close());
    ScriptedServer server(std::move(script));
    auto client = ConnectTo(server);
    std::string got;
    // Joining with "|" makes a lost, merged or split line visible in the single comparison.
    for (int i = 0; i < 200; ++i) got += client->ReceiveLine() + "|";
    EXPECT_EQ(got, expected);
}

TEST(LineReader, SendLineAddsCrLfAndConvertsNothing) {
    // Two Await steps keep the server reading until the client closes, so ReceivedLines holds
    // every line sent.
    ScriptedServer server({S::Await(), S::Await()});
    auto client = ConnectTo(server);
    client->SendLine("HELO \xE4\xFF");
    client->SendLine("");
    client->BeginWriteBuffer();
    for (int i = 0; i < 10000; ++i) client->SendLine("buffered");
    client->EndWriteBuffer();
    client->CloseConnection();
    const auto lines = server.ReceivedLines();
    // Two direct lines plus 10000 buffered ones make 10002, which puts the last buffered line at
    // index 10001. EndWriteBuffer must have sent them all.
    ASSERT_EQ(lines.size(), 10002u);
    EXPECT_EQ(lines[0], "HELO \xE4\xFF");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[10001], "buffered");
}

TEST(LineReader, ClosingDropsOutputStillBuffered) {
    ScriptedServer server({});
    auto client = ConnectTo(server);
    client->SendLine("sent at once");
    client->BeginWriteBuffer();
    client->SendLine("half a message");
    // The line written after BeginWriteBuffer is never flushed by CloseConnection, so only the
    // line sent before buffering reaches the server.
    client->CloseConnection();
    EXPECT_FALSE(client->Connected());
    EXPECT_EQ(server.ReceivedLines(), std::vector<std::string>{"sent at once"});
}

TEST(Connecting, RefusedAndUnknownHostsAreClearErrors) {
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    // No one listens on UnusedLocalPort, so the connect is refused. The message joins the number
    // 111 and "Connection refused" with CR LF, and LastError returns the same number.
    client.Port = UnusedLocalPort();
    try {
        client.OpenConnection();
        FAIL();
    } catch (const EIdSocketError& e) {
        EXPECT_EQ(e.Message(), "Socket-Fehler # 111\r\nConnection refused");
        EXPECT_EQ(e.LastError(), 111);
    }
    // The .invalid domain is reserved so that it never resolves. After the failed connect the
    // client is not connected, so SendLine raises EIdNotConnected rather than a socket error.
    client.Host = "no-such-host.invalid";
    client.Port = 25;
    EXPECT_THROW(client.OpenConnection(), EIdHostNotFound);
    EXPECT_FALSE(client.Connected());
    EXPECT_THROW(client.SendLine("x"), EIdNotConnected);
}

TEST(Connecting, WritingToAVanishedPeerRaisesInsteadOfKillingTheProcess) {
    ScriptedServer server({S::Close()});
    auto client = ConnectTo(server);
    server.Received();  // the server has closed
    // Each block is 65536 bytes, so up to 1000 of them is far more than the socket buffers can
    // hold. Writing to the closed peer must therefore fail with EIdSocketError.
    const std::string block(1 << 16, 'w');
    EXPECT_THROW(
        {
            for (int i = 0; i < 1000; ++i) client->SendLine(block);
        },
        EIdSocketError);
}

TEST(StreamLines, EndOfTheStoredTextIsAReadTimeout) {
    // TIdIOHandlerStream reports the end of the stored text as EIdReadTimeout, not as a closed
    // connection, and the unterminated "half" is never returned.
    TMemoryStream input(std::string("one\r\ntwo\r\nhalf"));
    TMemoryStream output;
    TIdTCPConnection connection;
    connection.SetIOHandler(std::make_unique<TIdIOHandlerStream>(&input, &output));
    EXPECT_EQ(connection.ReceiveLine(), "one");
    EXPECT_EQ(connection.ReceiveLine(), "two");
    try {
        connection.ReceiveLine();
        FAIL();
    } catch (const EIdReadTimeout& e) {
        EXPECT_EQ(e.Message(),
                  "Zeit\xFC"
                  "berschreitung beim Lesen");
    }
}

TEST(StreamLines, ReadsLinesLongerThanOneChunk) {
    // Three chunks plus 11 bytes means the line spans four reads. The "." line after it shows that
    // reading resumes correctly past the chunk boundaries.
    const std::string big(3 * TIdIOHandlerStream::ChunkSize + 11, 'b');
    TMemoryStream input(big + "\r\n.\r\n");
    TMemoryStream output;
    TIdTCPConnection connection;
    connection.MaxLineLength = 0;  // no limit
    connection.SetIOHandler(std::make_unique<TIdIOHandlerStream>(&input, &output));
    EXPECT_EQ(connection.ReceiveLine(), big);
    EXPECT_EQ(connection.ReceiveLine(), ".");
}

}  // namespace
