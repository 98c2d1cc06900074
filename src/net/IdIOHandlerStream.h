#pragma once

#include "net/IdIOHandler.h"

class TStream;

// Gives a connection its input from a stream (in chunks of up to 32768
// bytes) and sends its output to another; the streams are not owned. It
// counts as open only while both streams are set. Running out of input is
// the read time-out, as for a peer that never sends again.
class TIdIOHandlerStream : public TIdIOHandler {
public:
    static constexpr std::size_t ChunkSize = 32768;

    TIdIOHandlerStream(TStream* input, TStream* output) : InputStream(input), OutputStream(output) {}

    bool Connected() const override { return InputStream != nullptr && OutputStream != nullptr; }
    void Close() override {
        InputStream = nullptr;
        OutputStream = nullptr;
    }
    std::size_t Recv(char* buffer, std::size_t size) override;
    void Send(const char* data, std::size_t size) override;
    [[noreturn]] void RaiseEndOfInput() const override;

    TStream* InputStream;
    TStream* OutputStream;
};
