#pragma once

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileUtils.h"
#include "mail/ProtocolLog.h"

// Keeps every protocol line the dialogues log, in order.
class RecordingLog : public TProtocolLog {
public:
    void AddLogLine(std::string_view line) override { Lines.emplace_back(line); }
    std::vector<std::string> Lines;
};

// A file in the temporary folder holding the given bytes; removed again when
// the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& content) : FPath(NewTempFileName()) {
        std::ofstream(FPath, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    ~TempFile() { std::remove(FPath.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// Repeatable bytes of every value, from a fixed seed.
inline std::string RandomBytes(std::size_t size, unsigned seed = 20240601) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Every byte value once, in order.
inline std::string AllByteValues() {
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    return bytes;
}
