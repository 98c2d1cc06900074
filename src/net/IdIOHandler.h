#pragma once

#include <cstddef>
#include <string>

// Where a connection's bytes come from and go to: a socket, or a pair of
// streams when a stored message is read through the same line reader.
class TIdIOHandler {
public:
    virtual ~TIdIOHandler() = default;
    virtual bool Connected() const = 0;
    virtual void Close() = 0;
    // Blocks until at least one byte is there; returns 0 at the end of input.
    virtual std::size_t Recv(char* buffer, std::size_t size) = 0;
    // Sends every byte or raises.
    virtual void Send(const char* data, std::size_t size) = 0;
    // Raises what the end of input means for this handler.
    [[noreturn]] virtual void RaiseEndOfInput() const = 0;
};
