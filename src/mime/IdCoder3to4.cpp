/*
 * Decodes groups of four characters into up to three bytes, and encodes bytes into groups of four
 * using the class's QuadValue, PutTriplet and FillChar. Decoding sizes a scratch buffer from the
 * text length and writes all bytes to the stream in one call. Encoding clamps the count, then
 * reads the bytes straight into the result string and encodes them there.
 */
#include "mime/IdCoder3to4.h"

#include "base/Exceptions.h"
#include "base/FixedTexts.h"

namespace {

// Lines of ordinary length decode without touching the heap.
constexpr std::size_t LocalOutputSize = 3072;

}  // namespace

// ---- TIdDecoder4to3 ----

std::size_t TIdDecoder4to3::DecodeGroups(const char* text, std::size_t length, std::uint8_t* output) const {
    std::uint8_t* out = output;
    const char fill = FillChar;
    // The length is a multiple of four, which DecodeToStream checks, so text[i + 3] stays in
    // range.
    for (std::size_t i = 0; i < length; i += 4) {
        const char c3 = text[i + 2];
        const char c4 = text[i + 3];
        const std::uint32_t value = QuadValue(text[i], text[i + 1], c3, c4);
        out[0] = static_cast<std::uint8_t>(value >> 16);
        out[1] = static_cast<std::uint8_t>(value >> 8);
        out[2] = static_cast<std::uint8_t>(value);
        // A fill character in the third place ends the group whatever follows.
        out += c3 == fill ? 1 : (c4 == fill ? 2 : 3);
    }
    // Example: eight characters whose second group ends in one fill character give 3 + 2 = 5
    // bytes.
    return static_cast<std::size_t>(out - output);
}

void TIdDecoder4to3::DecodeToStream(std::string_view text, TStream& destination) {
    // An uneven size is rejected before any byte reaches the destination.
    if (text.size() % 4 != 0) throw EIdException(FixedTexts::UnevenSizeInDecodeToStream);
    if (text.empty()) return;
    // Three bytes per group is the most the text can yield. Example: 4096 characters need 3072
    // bytes and still fit the local buffer.
    TIdCoderScratch<LocalOutputSize> output(text.size() / 4 * 3);
    auto* bytes = reinterpret_cast<std::uint8_t*>(output.Data());
    const std::size_t n = DecodeGroups(text.data(), text.size(), bytes);
    destination.WriteBuffer(bytes, n);
}

// ---- TIdEncoder3to4 ----

void TIdEncoder3to4::CheckByteCount(std::int32_t byteCount) {
    // A partial group is allowed only for AllBytes: a count of 6 passes, 7 throws.
    if (byteCount != AllBytes && byteCount % 3 > 0) throw EIdException(FixedTexts::UnevenSizeInEncode);
}

std::string TIdEncoder3to4::EncodeTriplet(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) const {
    std::string result(4, '\0');
    PutTriplet((std::uint32_t{b1} << 16) | (std::uint32_t{b2} << 8) | b3, result.data());
    return result;
}

std::string TIdEncoder3to4::EncodeGroups(TStream& source, std::int64_t n, std::size_t prefixLength) const {
    const auto count = static_cast<std::size_t>(n);
    // Rounded up so a partial group still gets four characters: 4 bytes make 2 groups, 8
    // characters.
    const std::size_t groups = (count + 2) / 3;
    std::string result(prefixLength + groups * 4, '\0');
    char* out = result.data() + prefixLength;
    // The bytes are read into the tail of the result and encoded forwards in
    // place: group i writes below where group i + 1 starts, so no second
    // buffer is needed.
    auto* in = reinterpret_cast<const std::uint8_t*>(out + groups * 4 - count);
    // Example: 4 bytes land at offsets 4 to 7; group 0 reads 4 to 6 and writes 0 to 3, and the
    // last group reads offset 7 before its characters go at 4 to 7.
    source.ReadBuffer(const_cast<std::uint8_t*>(in), count);

    const std::size_t full = count / 3;
    for (std::size_t g = 0; g < full; ++g, in += 3, out += 4)
        PutTriplet((std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2], out);

    const std::size_t rest = count % 3;
    if (rest == 1) {
        // One leftover byte gives two characters, then two fill characters.
        PutTriplet(std::uint32_t{in[0]} << 16, out);
        out[2] = out[3] = FillChar;
    } else if (rest == 2) {
        // Two leftover bytes give three characters and one fill character.
        PutTriplet((std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8), out);
        out[3] = FillChar;
    }
    return result;
}

std::string TIdEncoder3to4::Encode(TStream& source, std::int32_t byteCount) {
    CheckByteCount(byteCount);
    const std::int64_t n = BytesToEncode(source, byteCount);
    // An empty or used-up source gives empty text without reading.
    if (n == 0) return {};
    return EncodeGroups(source, n, 0);
}
