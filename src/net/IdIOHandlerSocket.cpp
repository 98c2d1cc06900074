#include "net/IdIOHandlerSocket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "base/Exceptions.h"
#include "base/FixedTexts.h"
#include "base/StrUtils.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void RaiseSocketError(int error) { throw EIdSocketError(error, SystemErrorText(error)); }

// A point in time a wait may not pass, or none.
class TDeadline {
public:
    // timeoutMs from now; none for a time-out of 0.
    static TDeadline After(int timeoutMs) {
        if (timeoutMs <= 0) return TDeadline();
        return At(Clock::now() + std::chrono::milliseconds(timeoutMs));
    }
    static TDeadline At(Clock::time_point end) {
        TDeadline deadline;
        deadline.FEndless = false;
        deadline.FEnd = end;
        return deadline;
    }
    // Milliseconds left for poll: -1 without limit, 0 once passed.
    int LeftMs() const {
        if (FEndless) return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(FEnd - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }
    // An equal part of the time left, for one of parts waits in a row.
    TDeadline ShareOf(std::size_t parts) const {
        if (FEndless || parts <= 1) return *this;
        const auto now = Clock::now();
        return FEnd <= now ? *this : At(now + (FEnd - now) / static_cast<long>(parts));
    }
    bool Before(const TDeadline& other) const { return !FEndless && (other.FEndless || FEnd < other.FEnd); }

private:
    TDeadline() = default;
    bool FEndless = true;
    Clock::time_point FEnd;
};

// Waits until the socket is ready for events; false when the deadline came
// first. A signal does not restart the wait from the beginning.
bool WaitReady(int s, short events, const TDeadline& deadline) {
    for (;;) {
        pollfd p{s, events, 0};
        const int ready = ::poll(&p, 1, deadline.LeftMs());
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) RaiseSocketError(errno);
    }
}

// A socket closed when it goes out of scope unless it was handed on.
class TOwnedSocket {
public:
    explicit TOwnedSocket(int s) : FSocket(s) {}
    ~TOwnedSocket() {
        if (FSocket >= 0) ::close(FSocket);
    }
    TOwnedSocket(const TOwnedSocket&) = delete;
    TOwnedSocket& operator=(const TOwnedSocket&) = delete;
    int Get() const { return FSocket; }
    int Release() { return std::exchange(FSocket, -1); }

private:
    int FSocket;
};

enum class TAttempt { Connected, Refused, TimedOut };

// Starts the connect and waits for its end within the deadline. The
// socket does not block, so the wait is ours to bound.
TAttempt ConnectSocket(int s, const TIdSocketAddress& address, const TDeadline& deadline, int& error) {
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address.Address), address.Length) == 0)
        return TAttempt::Connected;
    if (errno != EINPROGRESS && errno != EINTR) {
        error = errno;
        return TAttempt::Refused;
    }
    if (!WaitReady(s, POLLOUT, deadline)) return TAttempt::TimedOut;
    socklen_t size = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    return error == 0 ? TAttempt::Connected : TAttempt::Refused;
}

// The addresses are tried in order, each waited for with an equal share of
// the time left: an address that drops the attempt silently (the usual face
// of a broken IPv6 route, listed first) leaves time for the ones after it,
// and one that fails at once hands its share on. What the last one met is
// what the user sees.
int ConnectToAny(const std::vector<TIdSocketAddress>& addresses, const TDeadline& deadline) {
    int lastError = ECONNREFUSED;
    bool timedOut = false;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const auto& address = addresses[i];
        TOwnedSocket s(::socket(address.Family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (s.Get() < 0) {
            lastError = errno;
            timedOut = false;
            continue;
        }
        const TAttempt attempt = ConnectSocket(s.Get(), address, deadline.ShareOf(addresses.size() - i), lastError);
        if (attempt == TAttempt::Connected) return s.Release();
        timedOut = attempt == TAttempt::TimedOut;
    }
    if (timedOut) throw EIdConnectTimeout(FixedTexts::ConnectTimeout);
    RaiseSocketError(lastError);
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

std::vector<TIdSocketAddress> ResolveHost(const std::string& host, int port) {
    if (port < 0 || port > 65535) RaiseSocketError(EINVAL);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), IntToDecimal(port).c_str(), &hints, &found);
    if (rc != 0 || found == nullptr) throw EIdHostNotFound(FormatFixed(FixedTexts::HostNotFound, {host}));
    std::vector<TIdSocketAddress> addresses;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        TIdSocketAddress& address = addresses.emplace_back();
        std::memcpy(&address.Address, a->ai_addr, a->ai_addrlen);
        address.Length = a->ai_addrlen;
        address.Family = a->ai_family;
    }
    ::freeaddrinfo(found);
    return addresses;
}

TIdIOHandlerSocket::TIdIOHandlerSocket(const std::string& host, int port, const TIdTimeouts& timeouts)
    : TIdIOHandlerSocket(ResolveHost(host, port), timeouts) {}

TIdIOHandlerSocket::TIdIOHandlerSocket(const std::vector<TIdSocketAddress>& addresses, const TIdTimeouts& timeouts)
    : FTimeouts(timeouts) {
    FSocket = ConnectToAny(addresses, TDeadline::After(FTimeouts.ConnectMs));
    // Commands are single short lines answered by the server: send at once.
    const int one = 1;
    ::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

TIdIOHandlerSocket::~TIdIOHandlerSocket() { Close(); }

void TIdIOHandlerSocket::Close() {
    if (FSocket < 0) return;
    ::close(FSocket);
    FSocket = -1;
}

void TIdIOHandlerSocket::TReplyClock::Received(std::size_t bytes) {
    if (FFloor == 0 || bytes == 0) return;
    FRecent.push_back({Clock::now(), bytes});
    FRecentBytes += bytes;
    while (FRecentBytes - FRecent.front().Bytes >= FFloor) {
        FRecentBytes -= FRecent.front().Bytes;
        FRecent.pop_front();
    }
}

Clock::time_point TIdIOHandlerSocket::TReplyClock::CountsFrom() const {
    return FFloor > 0 && FRecentBytes >= FFloor ? FRecent.front().At : FStart;
}

void TIdIOHandlerSocket::BeginReply(std::size_t minBytesPerReplyTimeout) {
    FReply.emplace(Clock::now(), minBytesPerReplyTimeout);
}

// The inactivity time-out, or the reply's own deadline when that comes
// first; the error names the one that ran out.
void TIdIOHandlerSocket::WaitForInput() const {
    const TDeadline idle = TDeadline::After(FTimeouts.InactivityMs);
    if (FReply && FTimeouts.ReplyMs > 0) {
        const TDeadline reply = TDeadline::At(FReply->CountsFrom() + std::chrono::milliseconds(FTimeouts.ReplyMs));
        if (reply.Before(idle)) {
            if (!WaitReady(FSocket, POLLIN, reply)) throw EIdReplyTimeout(FixedTexts::ReplyTimeout);
            return;
        }
    }
    if (!WaitReady(FSocket, POLLIN, idle)) throw EIdReadTimeout(FixedTexts::ReadTimeout);
}

std::size_t TIdIOHandlerSocket::Recv(char* buffer, std::size_t size) {
    if (FSocket < 0) throw EIdNotConnected(FixedTexts::NotConnected);
    for (;;) {
        const auto n = ::recv(FSocket, buffer, size, 0);
        if (n >= 0) {
            if (FReply) FReply->Received(static_cast<std::size_t>(n));
            return static_cast<std::size_t>(n);
        }
        if (errno == EINTR) continue;
        if (!WouldBlock(errno)) RaiseSocketError(errno);
        WaitForInput();
    }
}

std::size_t TIdIOHandlerSocket::RecvWaiting(char* buffer, std::size_t size) {
    if (FSocket < 0) return 0;
    for (;;) {
        const auto n = ::recv(FSocket, buffer, size, MSG_DONTWAIT);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return 0;
    }
}

void TIdIOHandlerSocket::Send(const char* data, std::size_t size) {
    if (FSocket < 0) throw EIdNotConnected(FixedTexts::NotConnected);
    std::size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL: a vanished peer is an exception, never SIGPIPE.
        const auto n = ::send(FSocket, data + done, size - done, MSG_NOSIGNAL);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (!WouldBlock(errno)) RaiseSocketError(errno);
        if (!WaitReady(FSocket, POLLOUT, TDeadline::After(FTimeouts.InactivityMs)))
            throw EIdWriteTimeout(FixedTexts::WriteTimeout);
    }
}

void TIdIOHandlerSocket::RaiseEndOfInput() const { throw EIdConnClosedGracefully(FixedTexts::ConnClosedGracefully); }
