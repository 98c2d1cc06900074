#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mime/IdCoder.h"

// The 6-bit value of every character code under one alphabet, 255 for a
// character the alphabet lacks. Codes 0 and 128..255 never belong to an
// alphabet: their entries stay 255, so a lookup needs no range check.
using TIdDecodeTable = std::array<std::uint8_t, 256>;

// Decodes groups of four characters into three bytes.
class TIdDecoder4to3 : public TIdDecoder {
public:
    static constexpr std::uint8_t Absent = 255;

    // Written in the third or fourth place of a group to mark missing bytes.
    char FillChar;

    // All entries absent, then each alphabet character's entry set to its
    // position (a later occurrence of a character would win).
    static constexpr void BuildDecodeTable(std::string_view alphabet, TIdDecodeTable& table) {
        table.fill(Absent);
        for (std::size_t i = 0; i < alphabet.size(); ++i) {
            const auto code = static_cast<unsigned char>(alphabet[i]);
            if (code >= 1 && code <= 127) table[code] = static_cast<std::uint8_t>(i);
        }
    }
    static constexpr TIdDecodeTable MakeDecodeTable(std::string_view alphabet) {
        TIdDecodeTable table{};
        BuildDecodeTable(alphabet, table);
        return table;
    }

    const TIdDecodeTable& DecodeTable() const { return FDecodeTable; }

    // Three bytes from four characters. Absent characters count 255 and are
    // combined unchecked, so their ones spill into the neighbouring bits.
    std::array<std::uint8_t, 3> DecodeQuad(char c1, char c2, char c3, char c4) const {
        const std::uint32_t value = QuadValue(c1, c2, c3, c4);
        return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value)};
    }

    // Raises the size error for a text whose length is no multiple of 4.
    void DecodeToStream(std::string_view text, TStream& destination) override;

protected:
    TIdDecoder4to3(const TIdDecodeTable& table, char fillChar) : FillChar(fillChar), FDecodeTable(table) {}

    // Decodes length (a multiple of 4) characters into output, which holds
    // at least length / 4 * 3 bytes; returns the bytes produced.
    std::size_t DecodeGroups(const char* text, std::size_t length, std::uint8_t* output) const;

private:
    std::uint32_t QuadValue(char c1, char c2, char c3, char c4) const {
        const auto& t = FDecodeTable;
        return (std::uint32_t{t[static_cast<unsigned char>(c1)]} << 18) |
               (std::uint32_t{t[static_cast<unsigned char>(c2)]} << 12) |
               (std::uint32_t{t[static_cast<unsigned char>(c3)]} << 6) | t[static_cast<unsigned char>(c4)];
    }

    TIdDecodeTable FDecodeTable;
};

// Encodes groups of three bytes as four characters of an alphabet.
class TIdEncoder3to4 : public TIdEncoder {
public:
    // Written in place of the characters of a final group that carry no
    // input bits.
    char FillChar;

    std::string_view CodingTable() const { return FCodingTable; }

    // Raises the size error, before reading anything, for a byte count that
    // is neither a multiple of 3 nor AllBytes.
    std::string Encode(TStream& source, std::int32_t byteCount) override;

    std::string EncodeTriplet(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) const;

protected:
    // codingTable must hold 64 characters and outlive the encoder.
    TIdEncoder3to4(std::string_view codingTable, char fillChar) : FillChar(fillChar), FCodingTable(codingTable) {}

    static void CheckByteCount(std::int32_t byteCount);
    // Encodes n bytes from the source into a result that begins with
    // prefixLength characters left for the caller to fill.
    std::string EncodeGroups(TStream& source, std::int64_t n, std::size_t prefixLength) const;

private:
    void PutTriplet(std::uint32_t triplet, char* output) const {
        const char* t = FCodingTable.data();
        output[0] = t[(triplet >> 18) & 63];
        output[1] = t[(triplet >> 12) & 63];
        output[2] = t[(triplet >> 6) & 63];
        output[3] = t[triplet & 63];
    }

    std::string_view FCodingTable;
};
