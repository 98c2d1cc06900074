#pragma once

#include <string>

#include "base/Streams.h"
#include "net/IdTCPConnection.h"

// A stream over a connection (not owned). Whoever reads lines from it reads
// the connection's own lines, from the same input buffer, so several readers
// of one connection consume one sequence of lines in order.
class TIdTCPStream final : public TStream {
public:
    explicit TIdTCPStream(TIdTCPConnection& connection) : FConnection(connection) {}

    TIdTCPConnection& Connection() const { return FConnection; }

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    // A connection has no position to move to: every seek answers 0.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t newSize) override;

private:
    TIdTCPConnection& FConnection;
};

// The next line of a stream without its LF and one CR before it. Over a
// connection stream this is the connection's ReceiveLine (its time-out and
// line limit apply); over any other stream the line ends at LF or at the end
// of the stream, with no error of its own.
std::string ReadStreamLine(TStream& stream);
// ReadStreamLine into line, whose room is used again: a body read line by
// line then makes no string of its own for every line.
void ReadStreamLine(TStream& stream, std::string& line);
