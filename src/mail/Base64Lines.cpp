/*
 * Encodes bytes as base64 lines of 76 characters into a buffer sized beforehand by
 * Base64EncodedLength. Base64EncodeBuffer writes each full 57-byte group as a line, then the
 * shorter last line after them. Each 3 bytes become four 6-bit indexes into the coders' alphabet.
 */
#include "mail/Base64Lines.h"

#include "mime/IdCoderMIME.h"

namespace {

// The content coders' alphabet: the two base64 writers cannot drift apart.
constexpr std::string_view Alphabet = Base64CodingTable;
constexpr std::uint32_t GroupBytes = 57;
constexpr std::size_t LineChars = 76;

inline char* EncodeBlock(const unsigned char* in, char* out) {
    const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    out[0] = Alphabet[(v >> 18) & 63];
    out[1] = Alphabet[(v >> 12) & 63];
    out[2] = Alphabet[(v >> 6) & 63];
    out[3] = Alphabet[v & 63];
    return out + 4;
}

}  // namespace

std::size_t Base64EncodedLength(std::uint32_t n) {
    if (n == 0) return 0;
    // Four characters per started 3 bytes, plus CR LF for every line but the last: 57 bytes give
    // 76, and 58 give 80 + 2 = 82.
    return (std::size_t{n} + 2) / 3 * 4 + (std::size_t{n} - 1) / GroupBytes * 2;
}

void Base64EncodeFullLines(const unsigned char* input, std::uint32_t n, char* output) {
    const std::uint32_t groups = n / GroupBytes;
    for (std::uint32_t g = 0; g < groups; ++g) {
        for (int block = 0; block < 19; ++block) {
            output = EncodeBlock(input, output);
            input += 3;
        }
        // There is no CR LF after a group that ends the input: 114 bytes give two lines joined by
        // one CR LF.
        const bool more = (g + 1) * GroupBytes < n;
        if (more) {
            *output++ = '\r';
            *output++ = '\n';
        }
    }
}

void Base64EncodeTail(const unsigned char* input, std::uint32_t r, char* output) {
    for (std::uint32_t i = 0; i + 3 <= r; i += 3) output = EncodeBlock(input + i, output);
    const unsigned char* rest = input + r / 3 * 3;
    if (r % 3 == 1) {
        // With one byte left, its 8 bits moved up by 4 fill two indexes, the second holding its
        // low 2 bits and then zeros, and two "=" pad the block.
        const std::uint32_t v = std::uint32_t{rest[0]} * 16;
        *output++ = Alphabet[v >> 6];
        *output++ = Alphabet[v & 63];
        *output++ = '=';
        *output++ = '=';
    } else if (r % 3 == 2) {
        const std::uint32_t v = ((std::uint32_t{rest[0]} << 8) | rest[1]) * 4;
        *output++ = Alphabet[v >> 12];
        *output++ = Alphabet[(v >> 6) & 63];
        *output++ = Alphabet[v & 63];
        *output++ = '=';
    }
}

void Base64EncodeBuffer(const unsigned char* input, std::uint32_t n, char* output) {
    Base64EncodeFullLines(input, n, output);
    const std::uint32_t full = n / GroupBytes;
    // When bytes are left over, every full line carries its CR LF, so the tail starts 78
    // characters per full line in.
    Base64EncodeTail(input + std::size_t{full} * GroupBytes, n % GroupBytes,
                     output + std::size_t{full} * (LineChars + 2));
}

std::string Base64EncodeLines(std::string_view input) {
    if (input.empty()) return {};
    const auto n = static_cast<std::uint32_t>(input.size());
    std::string result(Base64EncodedLength(n), '\0');
    Base64EncodeBuffer(reinterpret_cast<const unsigned char*>(input.data()), n, result.data());
    return result;
}
