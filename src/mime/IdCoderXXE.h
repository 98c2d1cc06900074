#pragma once

#include <string_view>

#include "mime/IdCoder3to4.h"
#include "mime/IdCoderUUE.h"

// The xxencode alphabet; a character's position is its 6-bit value.
inline constexpr std::string_view XXECodingTable = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Built once, when the program is compiled; decoders take copies.
inline constexpr TIdDecodeTable XXEDecodeTable = TIdDecoder4to3::MakeDecodeTable(XXECodingTable);

// One xxencoded line, its length character first. A blank is no character
// of the alphabet and counts as absent.
class TIdDecoderXXE : public TIdDecoderUUEBase {
public:
    TIdDecoderXXE() : TIdDecoderUUEBase(XXEDecodeTable, '~', XXECodingTable[0]) {}
};

// One xxencoded line of at most 63 bytes, its length character first.
class TIdEncoderXXE : public TIdEncoderUUEBase {
public:
    TIdEncoderXXE() : TIdEncoderUUEBase(XXECodingTable, XXECodingTable[0]) {}
};
