#pragma once

#include <string_view>

#include "base/Streams.h"

// A read-only stream over bytes that someone else keeps alive: a big stored
// message is read where it lies, without a copy. Writing moves no byte, so
// an exact write raises EWriteError.
class TViewStream : public TStream {
public:
    explicit TViewStream(std::string_view bytes) : FBytes(bytes) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(FBytes.size()); }
    // The viewed bytes cannot change length; a new size changes nothing.
    void SetSize(std::int64_t) override {}

private:
    std::string_view FBytes;
    std::size_t FPosition = 0;
};
