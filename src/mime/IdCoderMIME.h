#pragma once

#include <string_view>

#include "mime/IdCoder3to4.h"

// The base64 alphabet; a character's position is its 6-bit value.
inline constexpr std::string_view Base64CodingTable =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Built once, when the program is compiled; decoders take copies.
inline constexpr TIdDecodeTable Base64DecodeTable = TIdDecoder4to3::MakeDecodeTable(Base64CodingTable);

// Base64 text of any length that is a multiple of 4, "=" as fill character.
class TIdDecoderMIME : public TIdDecoder4to3 {
public:
    TIdDecoderMIME() : TIdDecoder4to3(Base64DecodeTable, '=') {}
};

// Base64 text in one line, "=" as fill character.
class TIdEncoderMIME : public TIdEncoder3to4 {
public:
    TIdEncoderMIME() : TIdEncoder3to4(Base64CodingTable, '=') {}
};
