#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A file in the temporary folder holding given bytes; removed again when the
// object goes.
class TScratchFile {
public:
    explicit TScratchFile(std::string_view bytes);
    // A file of size bytes of the fixed mix (MixBytes), written in pieces so
    // that making a big one adds nothing to the process's peak memory.
    static TScratchFile OfSize(std::size_t size);
    ~TScratchFile();
    TScratchFile(TScratchFile&& other) noexcept : Path(std::move(other.Path)) { other.Path.clear(); }
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;

    std::string Path;

private:
    TScratchFile() = default;
};
