#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mime/IdCoder3to4.h"

// The uuencode alphabet: the backquote, then the codes 0x21 to 0x5F in order;
// a character's position is its 6-bit value.
inline constexpr std::string_view UUECodingTable = "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
// Built once, when the program is compiled; decoders take copies.
inline constexpr TIdDecodeTable UUEDecodeTable = TIdDecoder4to3::MakeDecodeTable(UUECodingTable);

// Decodes one line whose first character counts the bytes the rest holds.
class TIdDecoderUUEBase : public TIdDecoder4to3 {
public:
    // The longest rest a count can call for: 255 (an absent count
    // character) bytes need 340 characters.
    static constexpr std::size_t MaxFittedLength = 255 / 3 * 4 + 4;

    // The rest is fitted to the length the count calls for: a longer rest is
    // cut; a shorter one is lengthened with characters of value 0, as if a
    // mailer had stripped trailing blanks. Nothing here can fail but the
    // destination's write.
    void DecodeToStream(std::string_view text, TStream& destination) override;

protected:
    // zeroChar is the alphabet's character of value 0.
    TIdDecoderUUEBase(const TIdDecodeTable& table, char fillChar, char zeroChar)
        : TIdDecoder4to3(table, fillChar), FZeroChar(zeroChar) {}

private:
    char FZeroChar;
};

// One uuencoded line; a blank counts as a backquote (value 0).
class TIdDecoderUUE : public TIdDecoderUUEBase {
public:
    TIdDecoderUUE() : TIdDecoderUUEBase(UUEDecodeTable, '~', UUECodingTable[0]) {}

    void DecodeToStream(std::string_view text, TStream& destination) override;
};

// Encodes one line: the length character, then the groups of the bytes.
class TIdEncoderUUEBase : public TIdEncoder3to4 {
public:
    // The most bytes the length character can stand for.
    static constexpr std::int64_t MaxLineBytes = 63;

    // Besides the 3-to-4 size error, refuses (with the same error, before
    // reading) a call that would take more than MaxLineBytes bytes.
    std::string Encode(TStream& source, std::int32_t byteCount) override;

protected:
    using TIdEncoder3to4::TIdEncoder3to4;
};

using TIdEncoderUUEBaseClass = TIdClassRef<TIdEncoderUUEBase>;

// One uuencoded line of at most 63 bytes; the backquote fills.
class TIdEncoderUUE : public TIdEncoderUUEBase {
public:
    TIdEncoderUUE() : TIdEncoderUUEBase(UUECodingTable, UUECodingTable[0]) {}
};
