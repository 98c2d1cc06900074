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
#include "net/IdTCPClient.h"

namespace {

using Clock = std::chrono::steady_clock;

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

std::unique_ptr<TIdTCPClient> ClientFor(int port) {
    auto client = std::make_unique<TIdTCPClient>();
    client->Host = "127.0.0.1";
    client->Port = port;
    return client;
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class Timeouts : public ::testing::Test {
protected:
    ShortTimeouts Short{400, 300};
};

// Deliberately differs from the original program: reads have a time-out.
TEST_F(Timeouts, ServerThatNeverSpeaksEndsTheReadWithTheReadTimeoutText) {
    Listener listener(4);
    auto client = ClientFor(listener.Port());
    client->OpenConnection();
    const auto start = Clock::now();
    EXPECT_TRUE(Raises<EIdReadTimeout>([&] { client->ReceiveLine(); },
                                       "Zeit\xFC"
                                       "berschreitung beim Lesen"));
    EXPECT_GE(SecondsSince(start), 0.25);
    EXPECT_LT(SecondsSince(start), 5.0);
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
    // A full accept queue makes the system drop further attempts unanswered,
    // as a filtering firewall does.
    Listener listener(0);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(listener.Port()));
        ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(s);
    }
    auto client = ClientFor(listener.Port());
    const auto start = Clock::now();
    EXPECT_TRUE(Raises<EIdConnectTimeout>([&] { client->OpenConnection(); },
                                          "Zeit\xFC"
                                          "berschreitung beim Verbinden"));
    EXPECT_GE(SecondsSince(start), 0.35);
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_FALSE(client->Connected());
    for (const int s : fillers) ::close(s);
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
