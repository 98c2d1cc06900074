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

    // From BeginReply to EndReply the reads belong to one reply, which must
    // be complete within the reply time-out. A reply given a floor (a long
    // text) is held to a pace instead: it is cut only once fewer than
    // minBytesPerReplyTimeout bytes came within the last reply time-out
    // (counted from its start until it has brought that many). A handler
    // without a peer has no clock.
    virtual void BeginReply(std::size_t minBytesPerReplyTimeout) { (void)minBytesPerReplyTimeout; }
    virtual void EndReply() {}
    // Bytes the peer has already sent, at most size, without waiting for
    // more; 0 when there are none.
    virtual std::size_t RecvWaiting(char* buffer, std::size_t size) {
        (void)buffer;
        (void)size;
        return 0;
    }
};
