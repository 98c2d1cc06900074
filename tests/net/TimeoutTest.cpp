#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "ExpectRaises.h"
#include "ScriptedServer.h"
#include "ShortTimeouts.h"
#include "base/Exceptions.h"
#include "net/IdIOHandlerSocket.h"
#include "net/IdTCPClient.h"

namespace {

using Clock = std::chrono::steady_clock;
using S = ScriptedServer;

// Port on 127.0.0.1 as the connection takes an address.
TIdSocketAddress LoopbackAddress(int port) {
    TIdSocketAddress address;
    auto* in = reinterpret_cast<sockaddr_in*>(&address.Address);
    in->sin_family = AF_INET;
    in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in->sin_port = htons(static_cast<std::uint16_t>(port));
    address.Length = sizeof(sockaddr_in);
    address.Family = AF_INET;
    return address;
}

// A listening socket on 127.0.0.1 that never accepts: the system completes
// the handshakes it has room for, and nobody reads or writes.
class Listener {
public:
    explicit Listener(int backlog) { FSocket = ListenOnLoopback(FPort, backlog); }
    ~Listener() { ::close(FSocket); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int Port() const { return FPort; }
    int Socket() const { return FSocket; }

private:
    int FSocket = -1;
    int FPort = 0;
};

// A listener whose accept queue is full: the system drops further connect
// attempts unanswered, as a filtering firewall or a broken route does.
class BlackHole {
public:
    BlackHole() : FListener(0) {
        for (int i = 0; i < 8; ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            const TIdSocketAddress address = Address();
            ::connect(s, reinterpret_cast<const sockaddr*>(&address.Address), address.Length);
            FFillers.push_back(s);
        }
    }
    ~BlackHole() {
        for (const int s : FFillers) ::close(s);
    }
    BlackHole(const BlackHole&) = delete;
    BlackHole& operator=(const BlackHole&) = delete;
    int Port() const { return FListener.Port(); }
    TIdSocketAddress Address() const { return LoopbackAddress(Port()); }

private:
    Listener FListener;
    std::vector<int> FFillers;
};

std::unique_ptr<TIdTCPClient> ClientFor(int port) {
    auto client = std::make_unique<TIdTCPClient>();
    client->Host = "127.0.0.1";
    client->Port = port;
    return client;
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

const std::string ReadTimeoutText =
    "Zeit\xFC"
    "berschreitung beim Lesen";
const std::string ConnectTimeoutText =
    "Zeit\xFC"
    "berschreitung beim Verbinden";
const std::string ReplyTimeoutText =
    "Zeit\xFC"
    "berschreitung beim Lesen der Antwort";

class Timeouts : public ::testing::Test {
protected:
    ShortTimeouts Short{400, 300};
};

// Deliberately differs from the original program: reads have a time-out.
TEST_F(Timeouts, ServerThatNeverSpeaksEndsTheReadWithTheReadTimeoutText) {
    Listener listener(4);
    auto client = ClientFor(listener.Port());
    client->OpenConnection();
    EXPECT_TRUE(RaisesAfter<EIdReadTimeout>([&] { client->ReceiveLine(); }, ReadTimeoutText, 0.25, 5.0));
}

// Deliberately differs from the original program: writes have a time-out.
TEST_F(Timeouts, ServerThatStopsReadingEndsTheWriteWithItsOwnText) {
    Listener listener(4);
    auto client = ClientFor(listener.Port());
    client->OpenConnection();
    // Far more than the socket buffers on both sides hold.
    const std::string bytes(64u << 20, 'x');
    EXPECT_TRUE(Raises<EIdWriteTimeout>([&] { client->SendBytes(bytes); },
                                        "Zeit\xFC"
                                        "berschreitung beim Schreiben"));
}

// Deliberately differs from the original program: connecting has a time-out.
TEST_F(Timeouts, ConnectAttemptThatIsNeverAnsweredEndsWithTheConnectTimeoutText) {
    const BlackHole hole;
    auto client = ClientFor(hole.Port());
    EXPECT_TRUE(RaisesAfter<EIdConnectTimeout>([&] { client->OpenConnection(); }, ConnectTimeoutText, 0.35, 5.0));
    EXPECT_FALSE(client->Connected());
}

// A host whose first address drops the attempt (an IPv6 address without a
// route, as a rule) and whose second one works: the second is reached within
// the one connect time-out.
// Deliberately differs from the original program: connecting has a time-out.
TEST_F(Timeouts, AddressThatDropsTheAttemptLeavesTimeForTheNextOne) {
    const ShortTimeouts patient(2000, 1000);
    const BlackHole hole;
    ScriptedServer server({S::Send("220 second address\r\n")});
    TIdTCPClient client;
    const auto start = Clock::now();
    client.SetIOHandler(
        std::make_unique<TIdIOHandlerSocket>(std::vector{hole.Address(), LoopbackAddress(server.Port())}, IdTimeouts));
    EXPECT_EQ(client.ReceiveLine(), "220 second address");
    EXPECT_LT(SecondsSince(start), 1.9);
}

// Every address dropping the attempt: the time-out comes once, after the
// one connect time, not once per address.
TEST_F(Timeouts, AddressesThatAllDropTheAttemptShareOneConnectTime) {
    const BlackHole first;
    const BlackHole second;
    EXPECT_TRUE(RaisesAfter<EIdConnectTimeout>(
        [&] {
            TIdIOHandlerSocket handler({first.Address(), second.Address(), first.Address()}, IdTimeouts);
        },
        ConnectTimeoutText, 0.35, 0.7));
}

// A server that sends a byte just often enough never trips the inactivity
// time-out; the reply's own time-out ends the wait.
// Deliberately differs from the original program: a reply has a time-out of its own.
TEST_F(Timeouts, ReplyDribbledByteByByteIsCutOffByTheReplyTimeout) {
    const ShortTimeouts quick(1000, 300, 600);
    ScriptedServer server(S::Dribble("2555555555555555 done\r\n", 100));
    auto client = ConnectedClient(server.Port());
    EXPECT_TRUE(RaisesAfter<EIdReplyTimeout>([&] { client->ReadReply(); }, ReplyTimeoutText, 0.55, 1.2));
}

// An answer given a floor of bytes is not held to one reply time: it goes
// on while the floor keeps arriving within every reply time-out, and once it
// stalls it is cut about one reply time-out later, every line before the
// stall read.
TEST_F(Timeouts, ReplyWithAFloorIsCutAboutOneReplyTimeAfterItStalls) {
    // 200 bytes every 20 ms for 0.8 s, twice the reply time-out: four times
    // the floor of 1000 bytes within every 400 ms. Then nothing.
    const ShortTimeouts quick(1000, 3000, 400);
    const std::string text(198, 'f');
    ScriptedServer server(S::Paced(text + "\r\n", 40, 20));
    auto client = ConnectedClient(server.Port());
    client->BeginReplyDeadline(1000);
    int lines = 0;
    EXPECT_TRUE(RaisesAfter<EIdReplyTimeout>(
        [&] {
            for (;; ++lines) ASSERT_EQ(client->ReceiveLine(), text);
        },
        ReplyTimeoutText, 1.0, 1.7));
    EXPECT_EQ(lines, 40);
}

// The reply time-out counts from the moment the command has gone out: time
// spent before it does not eat into it, and reading outside a reply has no
// such clock.
TEST_F(Timeouts, ReplyTimeCountsFromTheCommand) {
    const ShortTimeouts quick(1000, 500, 300);
    ScriptedServer server(
        {S::Send("220 hi\r\n"), S::Await(), S::Pause(200), S::Send("250 ok\r\n"), S::Pause(400), S::Send("more\r\n")});
    auto client = ConnectedClient(server.Port());
    client->ReadReply();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(client->SendCommand("NOOP", 250), 250);
    EXPECT_EQ(client->ReceiveLine(), "more");
}

// The inactivity time-out counts from the last byte, not from the start: a
// slow server that keeps sending is waited for.
TEST_F(Timeouts, SlowButSteadyServerIsNotCutOff) {
    // Gaps of 100 ms against 600 ms of patience, 1.2 s in all.
    const ShortTimeouts patient(1000, 600);
    Listener listener(4);
    std::thread server([&] {
        const int c = ::accept(listener.Socket(), nullptr, nullptr);
        for (int i = 0; i < 12; ++i) {
            ::send(c, "x", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::send(c, "\r\n", 2, MSG_NOSIGNAL);
        char sink[16];
        ::recv(c, sink, sizeof sink, 0);
        ::close(c);
    });
    auto client = ClientFor(listener.Port());
    client->OpenConnection();
    const auto start = Clock::now();
    EXPECT_EQ(client->ReceiveLine(), std::string(12, 'x'));
    EXPECT_GT(SecondsSince(start), 0.9);
    client->CloseConnection();
    server.join();
}

}  // namespace
