#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// SHA-256 over bytes fed in pieces; for checking decoded files without
// keeping them in memory.
class TSha256 {
public:
    TSha256();
    void Update(std::string_view bytes);
    // The digest as 64 lower-case hexadecimal digits; ends the hashing.
    std::string HexDigest();

private:
    void Block(const unsigned char* block);

    std::array<std::uint32_t, 8> FState;
    std::array<unsigned char, 64> FBuffer{};
    std::size_t FBuffered = 0;
    std::uint64_t FLength = 0;
};

std::string Sha256Hex(std::string_view bytes);
// The digest and size of a file, read in pieces; false when it cannot be read.
bool Sha256OfFile(const std::string& path, std::string& digest, std::uint64_t& size);
