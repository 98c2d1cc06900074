/*
 * Test helpers for the coder tests. MakeDecoder maps a TDecoderKind to a fresh decoder, and Decode
 * runs one over text and returns the bytes it wrote into an in-memory stream. Escaped renders
 * bytes as a C++ string literal for readable failure messages, and RandomBytes and ReadFileBytes
 * supply inputs. TShortWriteStream and TStingyStream are memory streams that return fewer bytes
 * per call than asked, so tests can check how callers cope with partial writes and reads.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "base/Streams.h"
#include "mime/IdCoder.h"
#include "mime/IdCoderMIME.h"
#include "mime/IdCoderQuotedPrintable.h"
#include "mime/IdCoderUUE.h"
#include "mime/IdCoderXXE.h"

namespace codertest {

enum class TDecoderKind { MIME, UUE, XXE, QuotedPrintable };

// Prints the kind's name so test output can report which decoder ran; a value outside the four
// enumerators prints nothing.
inline std::ostream& operator<<(std::ostream& os, TDecoderKind kind) {
    switch (kind) {
        case TDecoderKind::MIME:
            return os << "MIME";
        case TDecoderKind::UUE:
            return os << "UUE";
        case TDecoderKind::XXE:
            return os << "XXE";
        case TDecoderKind::QuotedPrintable:
            return os << "QuotedPrintable";
    }
    return os;
}

// Returns nullptr for a value outside the four enumerators.
inline std::unique_ptr<TIdDecoder> MakeDecoder(TDecoderKind kind) {
    switch (kind) {
        case TDecoderKind::MIME:
            return std::make_unique<TIdDecoderMIME>();
        case TDecoderKind::UUE:
            return std::make_unique<TIdDecoderUUE>();
        case TDecoderKind::XXE:
            return std::make_unique<TIdDecoderXXE>();
        case TDecoderKind::QuotedPrintable:
            return std::make_unique<TIdDecoderQuotedPrintable>();
    }
    return nullptr;
}

// Each call decodes into a new empty TMemoryStream, so the result holds only this call's output.
inline std::string Decode(TIdDecoder& decoder, std::string_view text) {
    TMemoryStream out;
    decoder.DecodeToStream(text, out);
    return out.Data();
}

// The decoder is a temporary that lives until Decode returns; it is dereferenced without a null
// check, so kind must be one of the four enumerators.
inline std::string Decode(TDecoderKind kind, std::string_view text) { return Decode(*MakeDecoder(kind), text); }

// Bytes as C++ would spell them, so a failing case reads back exactly.
inline std::string Escaped(std::string_view bytes) {
    std::ostringstream os;
    os << '"';
    for (unsigned char c : bytes) {
        if (c == '\r') {
            os << "\\r";
        } else if (c == '\n') {
            os << "\\n";
        } else if (c == '\t') {
            os << "\\t";
        } else if (c == '"' || c == '\\') {
            os << '\\' << c;
        } else if (c < 32 || c >= 127) {
            static const char* hex = "0123456789ABCDEF";
            // The high and low nibbles pick the two hex digits, so byte 0xC3 gives hex[12] 'C' and
            // hex[3] '3', written as \xC3.
            os << "\\x" << hex[c >> 4] << hex[c & 15];
        } else {
            os << c;
        }
    }
    os << '"';
    return os.str();
}

inline std::string RandomBytes(std::mt19937& rng, std::size_t n) {
    // The distribution draws int values in 0 to 255 because std::uniform_int_distribution is not
    // defined for char types.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(byte(rng));
    return s;
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

// A destination that takes at most `limit` bytes of any one write.
class TShortWriteStream : public TMemoryStream {
public:
    explicit TShortWriteStream(std::size_t limit) : FLimit(limit) {}
    std::size_t Write(const void* buffer, std::size_t count) override {
        // With limit 4, a 10-byte write stores the first 4 bytes and returns 4, so a caller must
        // check the count and write the rest itself.
        return TMemoryStream::Write(buffer, std::min(count, FLimit));
    }

private:
    std::size_t FLimit;
};

// A source that claims `size` bytes but hands out at most `step` bytes a
// read, and nothing at all past `available`.
class TStingyStream : public TMemoryStream {
public:
    TStingyStream(std::string bytes, std::size_t step, std::size_t available)
        : TMemoryStream(std::move(bytes)), FStep(step), FAvailable(available) {}

    std::size_t Read(void* buffer, std::size_t count) override {
        const auto position = static_cast<std::size_t>(Position());
        // An `available` larger than the data is clamped to the data size.
        const std::size_t limit = std::min(FAvailable, Data().size());
        if (position >= limit) return 0;
        // With 10 bytes, step 3 and available 7, reads return 3, 3 and 1 bytes, then 0 from
        // position 7 on.
        return TMemoryStream::Read(buffer, std::min({count, FStep, limit - position}));
    }
    // Writes are refused, and the returned 0 reports that no bytes were stored.
    std::size_t Write(const void*, std::size_t) override { return 0; }

private:
    std::size_t FStep;
    std::size_t FAvailable;
};

}  // namespace codertest
