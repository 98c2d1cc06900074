#pragma once

#include <string>

#include "IdIOHandler.h"

// A blocking TCP socket. The end of input is the peer closing gracefully.
class TIdIOHandlerSocket : public TIdIOHandler {
public:
    // Resolves host and connects; raises EIdHostNotFound or EIdSocketError.
    TIdIOHandlerSocket(const std::string& host, int port, int readTimeoutMs);
    ~TIdIOHandlerSocket() override;
    TIdIOHandlerSocket(const TIdIOHandlerSocket&) = delete;
    TIdIOHandlerSocket& operator=(const TIdIOHandlerSocket&) = delete;

    bool Connected() const override { return FSocket >= 0; }
    void Close() override;
    std::size_t Recv(char* buffer, std::size_t size) override;
    void Send(const char* data, std::size_t size) override;
    [[noreturn]] void RaiseEndOfInput() const override;

private:
    int FSocket = -1;
    int FReadTimeoutMs = 0;
};
