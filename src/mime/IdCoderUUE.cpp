/*
 * Decodes and encodes single uuencoded lines, after compile-time checks tie the decode table to
 * the alphabet. Decoding reads the count character, fits the rest to the length that count calls
 * for and hands it to the 4-to-3 decoder; TIdDecoderUUE first copies only what that can use, with
 * blanks turned to backquotes. Encoding checks the size, encodes the groups and puts the count
 * character first.
 */
#include "mime/IdCoderUUE.h"

#include <algorithm>
#include <cstring>

#include "base/Exceptions.h"
#include "base/FixedTexts.h"

namespace {

constexpr bool AlphabetIsTheCodesFrom0x21() {
    for (std::size_t i = 1; i < UUECodingTable.size(); ++i)
        if (static_cast<unsigned char>(UUECodingTable[i]) != 0x20 + i) return false;
    return UUECodingTable.size() == 64 && UUECodingTable[0] == '`';
}
static_assert(AlphabetIsTheCodesFrom0x21());
static_assert(UUEDecodeTable['`'] == 0 && UUEDecodeTable['!'] == 1 && UUEDecodeTable['_'] == 63);
static_assert(UUEDecodeTable[' '] == TIdDecoder4to3::Absent && UUEDecodeTable['~'] == TIdDecoder4to3::Absent);

// The number of characters that n bytes take, a started group counting whole.
constexpr std::size_t FittedLength(std::size_t n) { return n % 3 == 0 ? n / 3 * 4 : n / 3 * 4 + 4; }

}  // namespace

// ---- TIdDecoderUUEBase ----

void TIdDecoderUUEBase::DecodeToStream(std::string_view text, TStream& destination) {
    if (text.empty()) return;
    // An absent count character reads as 255, whose rest MaxFittedLength still covers, so fitted
    // cannot overflow.
    const std::size_t n = DecodeTable()[static_cast<unsigned char>(text[0])];
    const std::string_view rest = text.substr(1);
    const std::size_t length = FittedLength(n);

    char fitted[MaxFittedLength];
    const std::size_t kept = std::min(rest.size(), length);
    std::memcpy(fitted, rest.data(), kept);
    std::fill(fitted + kept, fitted + length, FZeroChar);
    // For n = 4: length is 8, and the last group holds one byte, so its last two characters become
    // fill; for n = 5 only the last one does.
    if (n % 3 == 1) fitted[length - 2] = FillChar;
    if (n % 3 != 0) fitted[length - 1] = FillChar;

    TIdDecoder4to3::DecodeToStream(std::string_view(fitted, length), destination);
}

// ---- TIdDecoderUUE ----

void TIdDecoderUUE::DecodeToStream(std::string_view text, TStream& destination) {
    // Only the count and the longest rest it can call for are ever looked at.
    char line[1 + MaxFittedLength];
    const std::size_t length = std::min(text.size(), sizeof line);
    // A blank, count character included, thus decodes as value 0.
    std::replace_copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), line, ' ', '`');
    TIdDecoderUUEBase::DecodeToStream(std::string_view(line, length), destination);
}

// ---- TIdEncoderUUEBase ----

std::string TIdEncoderUUEBase::Encode(TStream& source, std::int32_t byteCount) {
    CheckByteCount(byteCount);
    const std::int64_t n = BytesToEncode(source, byteCount);
    if (n > MaxLineBytes) throw EIdException(FixedTexts::UnevenSizeInEncode);
    // Zero bytes still yield one character, which the count character then overwrites.
    std::string result = n == 0 ? std::string(1, '\0') : EncodeGroups(source, n, 1);
    result[0] = CodingTable()[static_cast<std::size_t>(n)];
    return result;
}
