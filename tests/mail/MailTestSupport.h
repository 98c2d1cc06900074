#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "FileUtils.h"
#include "ProtocolLog.h"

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

// Every byte value once, in order.
inline std::string AllByteValues() {
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    return bytes;
}
