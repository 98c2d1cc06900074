#include "net/IdIOHandlerSocket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "base/Exceptions.h"
#include "base/FixedTexts.h"
#include "base/StrUtils.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void RaiseSocketError(int error) { throw EIdSocketError(error, SystemErrorText(error)); }

// A point in time a wait may not pass; none for a time-out of 0.
class TDeadline {
public:
    explicit TDeadline(int timeoutMs)
        : FEndless(timeoutMs <= 0), FEnd(Clock::now() + std::chrono::milliseconds(timeoutMs)) {}
    // Milliseconds left for poll: -1 without limit, 0 once passed.
    int LeftMs() const {
        if (FEndless) return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(FEnd - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

private:
    bool FEndless;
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

// Starts the connect and waits for its end within the deadline. The
// socket does not block, so the wait is ours to bound.
bool ConnectSocket(int s, const sockaddr* address, socklen_t length, const TDeadline& deadline, int& error) {
    if (::connect(s, address, length) == 0) return true;
    if (errno != EINPROGRESS && errno != EINTR) {
        error = errno;
        return false;
    }
    if (!WaitReady(s, POLLOUT, deadline)) throw EIdConnectTimeout(FixedTexts::ConnectTimeout);
    socklen_t size = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    return error == 0;
}

addrinfo* Resolve(const std::string& host, int port) {
    if (port < 0 || port > 65535) RaiseSocketError(EINVAL);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), IntToDecimal(port).c_str(), &hints, &found);
    if (rc != 0 || found == nullptr) throw EIdHostNotFound(FormatFixed(FixedTexts::HostNotFound, {host}));
    return found;
}

// The first address that accepts, tried in order within one deadline; -1
// with the last error when none does.
int ConnectToFirst(const addrinfo* found, const TDeadline& deadline, int& lastError) {
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0) {
            lastError = errno;
            continue;
        }
        try {
            if (ConnectSocket(s, a->ai_addr, a->ai_addrlen, deadline, lastError)) return s;
        } catch (...) {
            ::close(s);
            throw;
        }
        ::close(s);
    }
    return -1;
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

TIdIOHandlerSocket::TIdIOHandlerSocket(const std::string& host, int port, const TIdTimeouts& timeouts)
    : FTimeouts(timeouts) {
    addrinfo* found = Resolve(host, port);
    int lastError = ECONNREFUSED;
    try {
        FSocket = ConnectToFirst(found, TDeadline(FTimeouts.ConnectMs), lastError);
    } catch (...) {
        ::freeaddrinfo(found);
        throw;
    }
    ::freeaddrinfo(found);
    if (FSocket < 0) RaiseSocketError(lastError);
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

std::size_t TIdIOHandlerSocket::Recv(char* buffer, std::size_t size) {
    if (FSocket < 0) throw EIdNotConnected(FixedTexts::NotConnected);
    for (;;) {
        const auto n = ::recv(FSocket, buffer, size, 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (!WouldBlock(errno)) RaiseSocketError(errno);
        if (!WaitReady(FSocket, POLLIN, TDeadline(FTimeouts.InactivityMs)))
            throw EIdReadTimeout(FixedTexts::ReadTimeout);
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
        if (!WaitReady(FSocket, POLLOUT, TDeadline(FTimeouts.InactivityMs)))
            throw EIdWriteTimeout(FixedTexts::WriteTimeout);
    }
}

void TIdIOHandlerSocket::RaiseEndOfInput() const { throw EIdConnClosedGracefully(FixedTexts::ConnClosedGracefully); }
