#pragma once

#include <sys/socket.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "net/IdIOHandler.h"
#include "net/IdTimeouts.h"

// One address a host name stands for, as connect takes it.
struct TIdSocketAddress {
    sockaddr_storage Address{};
    socklen_t Length = 0;
    int Family = 0;
};

// Every address of host at port, in the order the resolver gives them;
// raises EIdHostNotFound (or EIdSocketError for a port out of range).
std::vector<TIdSocketAddress> ResolveHost(const std::string& host, int port);

// A TCP socket whose every wait is bounded by the time-outs it was opened
// with. The end of input is the peer closing gracefully.
class TIdIOHandlerSocket : public TIdIOHandler {
public:
    // Resolves host and connects; raises EIdHostNotFound, EIdSocketError or
    // EIdConnectTimeout.
    TIdIOHandlerSocket(const std::string& host, int port, const TIdTimeouts& timeouts);
    // Connects to the first of the addresses that accepts, all of them
    // within the one connect time-out; raises the last address's failure,
    // EIdSocketError or EIdConnectTimeout, when none does.
    TIdIOHandlerSocket(const std::vector<TIdSocketAddress>& addresses, const TIdTimeouts& timeouts);
    ~TIdIOHandlerSocket() override;
    TIdIOHandlerSocket(const TIdIOHandlerSocket&) = delete;
    TIdIOHandlerSocket& operator=(const TIdIOHandlerSocket&) = delete;

    bool Connected() const override { return FSocket >= 0; }
    void Close() override;
    // Raises EIdReadTimeout when nothing arrives for the inactivity time,
    // EIdReplyTimeout when a reply's own time has run out.
    std::size_t Recv(char* buffer, std::size_t size) override;
    // Raises EIdWriteTimeout when the peer takes nothing for that time.
    void Send(const char* data, std::size_t size) override;
    [[noreturn]] void RaiseEndOfInput() const override;
    void BeginReply(std::size_t minBytesPerReplyTimeout) override;
    void EndReply() override { FReply.reset(); }
    std::size_t RecvWaiting(char* buffer, std::size_t size) override;

private:
    using TClock = std::chrono::steady_clock;

    // Where the reply's time counts from: its start, or, once a reply with a
    // floor has brought that many bytes, the latest receipt from which on the
    // bytes received reach the floor. Only the receipts that can still become
    // that one are kept: each holds a byte at least, so there are never more
    // of them than the floor, and each is dropped once, so a peer sending a
    // byte at a time costs constant work a byte.
    class TReplyClock {
    public:
        TReplyClock(TClock::time_point start, std::size_t minBytesPerReplyTimeout)
            : FStart(start), FFloor(minBytesPerReplyTimeout) {}
        void Received(std::size_t bytes);
        TClock::time_point CountsFrom() const;

    private:
        struct TReceipt {
            TClock::time_point At;
            std::size_t Bytes;
        };
        TClock::time_point FStart;
        std::size_t FFloor;
        std::deque<TReceipt> FRecent;
        std::size_t FRecentBytes = 0;
    };
    void WaitForInput() const;

    int FSocket = -1;
    TIdTimeouts FTimeouts;
    std::optional<TReplyClock> FReply;
};
