#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mime/IdCoder.h"

// "=" followed by the byte's value as two upper-case hexadecimal digits.
std::string HexEscape(std::uint8_t b);

// Decodes quoted-printable text, one line (with its line break) at a time.
// Malformed escapes decode by fixed rules; nothing fails, and the bytes the
// destination accepts are not checked.
class TIdDecoderQuotedPrintable : public TIdDecoder {
public:
    TIdDecoderQuotedPrintable() = default;

    void DecodeToStream(std::string_view text, TStream& destination) override;
};

// Encodes bytes as quoted-printable lines of at most 75 characters, soft
// breaks included. CR and LF pass through as they are and count toward the
// line's length.
class TIdEncoderQuotedPrintable : public TIdEncoder {
public:
    // Input is read through a buffer of this size. A blank or TAB is
    // escaped when a CR or LF follows it, also when that byte comes with the
    // next read; at the end of the input it is written as it is.
    static constexpr std::size_t ChunkSize = 8192;

    TIdEncoderQuotedPrintable() = default;

    // A read that delivers fewer bytes than asked encodes what it delivered
    // as its chunk; a read that delivers nothing ends the input.
    std::string Encode(TStream& source, std::int32_t byteCount) override;
};
