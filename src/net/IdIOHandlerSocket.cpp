#include "IdIOHandlerSocket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "Exceptions.h"
#include "FixedTexts.h"
#include "StrUtils.h"

namespace {

[[noreturn]] void RaiseSocketError(int error) { throw EIdSocketError(error, SystemErrorText(error)); }

// A blocking connect; one interrupted by a signal goes on in the background,
// so wait for it to finish instead of starting it again.
bool ConnectSocket(int s, const sockaddr* address, socklen_t length, int& error) {
    if (::connect(s, address, length) == 0) return true;
    if (errno != EINTR) {
        error = errno;
        return false;
    }
    pollfd p{s, POLLOUT, 0};
    while (::poll(&p, 1, -1) < 0)
        if (errno != EINTR) {
            error = errno;
            return false;
        }
    socklen_t size = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    return error == 0;
}

}  // namespace

TIdIOHandlerSocket::TIdIOHandlerSocket(const std::string& host, int port, int readTimeoutMs)
    : FReadTimeoutMs(readTimeoutMs) {
    if (port < 0 || port > 65535) RaiseSocketError(EINVAL);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), IntToDecimal(port).c_str(), &hints, &found);
    if (rc != 0 || found == nullptr)
        throw EIdHostNotFound(FormatFixed(FixedTexts::HostNotFound, {host}));
    int lastError = ECONNREFUSED;
    for (addrinfo* a = found; a != nullptr && FSocket < 0; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            lastError = errno;
            continue;
        }
        if (ConnectSocket(s, a->ai_addr, a->ai_addrlen, lastError)) {
            FSocket = s;
        } else {
            ::close(s);
        }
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
        if (FReadTimeoutMs > 0) {
            pollfd p{FSocket, POLLIN, 0};
            const int ready = ::poll(&p, 1, FReadTimeoutMs);
            if (ready == 0) throw EIdReadTimeout(FixedTexts::ReadTimeout);
            if (ready < 0 && errno == EINTR) continue;
        }
        const auto n = ::recv(FSocket, buffer, size, 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        RaiseSocketError(errno);
    }
}

void TIdIOHandlerSocket::Send(const char* data, std::size_t size) {
    if (FSocket < 0) throw EIdNotConnected(FixedTexts::NotConnected);
    std::size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL: a vanished peer is an exception, never SIGPIPE.
        const auto n = ::send(FSocket, data + done, size - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseSocketError(errno);
        done += static_cast<std::size_t>(n);
    }
}

void TIdIOHandlerSocket::RaiseEndOfInput() const { throw EIdConnClosedGracefully(FixedTexts::ConnClosedGracefully); }
