#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TIdMessage;

// A file in the temporary folder holding given bytes; removed again when the
// object goes.
class TScratchFile {
public:
    explicit TScratchFile(std::string_view bytes);
    // A file of size bytes of a fixed mix, written in pieces (for big ones).
    static TScratchFile OfSize(std::size_t size);
    ~TScratchFile();
    TScratchFile(TScratchFile&& other) noexcept : Path(std::move(other.Path)) { other.Path.clear(); }
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;

    std::string Path;

private:
    TScratchFile() = default;
};

// Byte i of the fixed mix that OfSize writes.
char MixByte(std::size_t i);
std::string MixBytes(std::size_t size);

// The bytes of a file; "" when it cannot be read.
std::string FileBytes(const std::string& path);

// The message as the writer writes it to a memory stream.
std::string WrittenText(TIdMessage& msg, bool headerOnly = false);

// The lines of a text split at CR LF; a text that ends in CR LF gives no
// empty last line.
std::vector<std::string> CrLfLines(std::string_view text);
