#pragma once

#include <string>

#include "net/IdIOHandler.h"
#include "net/IdTimeouts.h"

// A TCP socket whose every wait is bounded by the time-outs it was opened
// with. The end of input is the peer closing gracefully.
class TIdIOHandlerSocket : public TIdIOHandler {
public:
    // Resolves host and connects; raises EIdHostNotFound, EIdSocketError or
    // EIdConnectTimeout.
    TIdIOHandlerSocket(const std::string& host, int port, const TIdTimeouts& timeouts);
    ~TIdIOHandlerSocket() override;
    TIdIOHandlerSocket(const TIdIOHandlerSocket&) = delete;
    TIdIOHandlerSocket& operator=(const TIdIOHandlerSocket&) = delete;

    bool Connected() const override { return FSocket >= 0; }
    void Close() override;
    // Raises EIdReadTimeout when nothing arrives for the inactivity time.
    std::size_t Recv(char* buffer, std::size_t size) override;
    // Raises EIdWriteTimeout when the peer takes nothing for that time.
    void Send(const char* data, std::size_t size) override;
    [[noreturn]] void RaiseEndOfInput() const override;

private:
    int FSocket = -1;
    TIdTimeouts FTimeouts;
};
