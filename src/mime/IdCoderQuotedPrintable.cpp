#include "mime/IdCoderQuotedPrintable.h"

#include <array>
#include <cstring>

#include "base/CharScan.h"

namespace {

// Lines of ordinary length decode without touching the heap.
constexpr std::size_t LocalOutputSize = 4096;

constexpr bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// Up to two CR or LF characters from p on, in any order.
const unsigned char* SkipLineBreakChars(const unsigned char* p, const unsigned char* end) {
    for (int k = 0; k < 2 && p < end && IsBreak(static_cast<char>(*p)); ++k) ++p;
    return p;
}

// Where the text ends once trailing blanks, TABs, CRs and LFs are taken off.
std::size_t EndBeforeTrailingBlanks(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && (IsBlankOrTab(text[end - 1]) || IsBreak(text[end - 1]))) --end;
    return end;
}

// Blanks and TABs before the line break vanish while the breaks stay: the
// text up to `end`, then the CRs and LFs after it in their order. Returns
// the text itself when there is nothing to drop, else a copy in `space`.
std::string_view TrimTrailingBlanksKeepBreaks(std::string_view text, char* space) {
    const std::size_t end = EndBeforeTrailingBlanks(text);
    const std::string_view tail = text.substr(end);
    if (tail.find_first_of(" \t") == std::string_view::npos) return text;
    std::memcpy(space, text.data(), end);
    std::size_t length = end;
    for (char c : tail)
        if (IsBreak(c)) space[length++] = c;
    return std::string_view(space, length);
}

// Decodes the escapes of text into output and returns the bytes produced.
// Output never outgrows the text read so far, so text may lie in output
// itself, at the same address.
std::size_t DecodeEscapes(std::string_view text, char* output) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = s + text.size();
    char* out = output;
    while (s < end) {
        // The common case in 8-bit text: an escape of two digits that is not
        // a blank before a line break, one table look-up per digit.
        if (s[0] == '=' && end - s >= 3) {
            const unsigned high = HexDigitValue(s[1]);
            const unsigned low = HexDigitValue(s[2]);
            const unsigned byte = high << 4 | low;
            if ((high | low) < 16 && byte != ' ') {
                *out++ = static_cast<char>(byte);
                s += 3;
                continue;
            }
        }
        const unsigned char c = *s++;
        if (c != '=') {
            *out++ = static_cast<char>(c);
            continue;
        }
        if (s == end) break;  // an "=" at the very end is dropped
        unsigned value = HexDigitValue(*s);
        if (value == NotHex) {
            // A soft line break, or an "=" before any other character, which
            // is dropped while that character stays.
            s = SkipLineBreakChars(s, end);
            continue;
        }
        ++s;
        if (s < end && HexDigitValue(*s) != NotHex) value = value * 16 + HexDigitValue(*s++);
        if (value == ' ' && s < end && IsBreak(static_cast<char>(*s))) {
            std::memcpy(out, " \r\n", 3);
            out += 3;
            s = SkipLineBreakChars(s, end);
        } else {
            *out++ = static_cast<char>(value);
        }
    }
    return static_cast<std::size_t>(out - output);
}

// The classes of bytes the encoder tells apart.
enum class TByteKind : std::uint8_t { Literal, Escaped, Blank };

constexpr std::array<TByteKind, 256> MakeByteKinds() {
    std::array<TByteKind, 256> kinds{};
    for (int b = 0; b < 256; ++b) {
        const bool literal = (b >= 33 && b <= 126 && b != '=') || b == '\r' || b == '\n';
        kinds[b] = literal ? TByteKind::Literal : TByteKind::Escaped;
    }
    kinds[' '] = kinds['\t'] = TByteKind::Blank;
    return kinds;
}
constexpr std::array<TByteKind, 256> ByteKinds = MakeByteKinds();

// A line past this length gets a soft break.
constexpr std::size_t LongestUnbrokenLine = 71;
// The most characters one chunk can give: three for every byte, a soft break
// ("=" CR LF) for every 72 of them, one carried over from the chunk before
// and one at a chunk's end.
constexpr std::size_t MostOutputPerChunk(std::size_t count) { return count * 3 + (count * 3 / 72 + 2) * 3; }

// The line in progress, carried from one chunk to the next.
struct TLineState {
    std::size_t Length = 0;
    // The line grew too long with a CR whose LF may follow: the soft break
    // waits, so that it never comes between a CR and its LF (a decoder would
    // read the pair as two line breaks).
    bool BreakAfterLF = false;
    // The output so far ends in a soft break.
    bool EndsInBreak = false;
};

char* PutSoftBreak(char* out, TLineState& line) {
    std::memcpy(out, "=\r\n", 3);
    line.Length = 0;
    line.BreakAfterLF = false;
    return out + 3;
}

// Encodes one chunk into output and returns the characters written. A soft
// break is written as "=" CR LF at once; the caller takes the CR LF off again
// when nothing follows it.
std::size_t EncodeChunk(const unsigned char* chunk, std::size_t count, char* output, TLineState& line) {
    char* out = output;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char b = chunk[i];
        if (line.BreakAfterLF && b != '\n') out = PutSoftBreak(out, line);
        line.BreakAfterLF = false;

        TByteKind kind = ByteKinds[b];
        if (kind == TByteKind::Blank)
            kind = i + 1 < count && IsBreak(static_cast<char>(chunk[i + 1])) ? TByteKind::Escaped : TByteKind::Literal;
        if (kind == TByteKind::Literal) {
            *out++ = static_cast<char>(b);
            ++line.Length;
        } else {
            out[0] = '=';
            out[1] = HexDigits[b >> 4];
            out[2] = HexDigits[b & 15];
            out += 3;
            line.Length += 3;
        }
        if (line.Length > LongestUnbrokenLine) {
            if (b == '\r' && (i + 1 == count || chunk[i + 1] == '\n')) {
                line.BreakAfterLF = true;
            } else {
                out = PutSoftBreak(out, line);
            }
        }
    }
    if (count > 0) line.EndsInBreak = line.Length == 0;
    return static_cast<std::size_t>(out - output);
}

}  // namespace

std::string HexEscape(std::uint8_t b) { return {'=', HexDigits[b >> 4], HexDigits[b & 15]}; }

void TIdDecoderQuotedPrintable::DecodeToStream(std::string_view text, TStream& destination) {
    if (text.empty()) return;
    TIdCoderScratch<LocalOutputSize> output(text.size());
    const std::string_view trimmed = TrimTrailingBlanksKeepBreaks(text, output.Data());
    const std::size_t n = DecodeEscapes(trimmed, output.Data());
    if (n > 0) destination.Write(output.Data(), n);
}

std::string TIdEncoderQuotedPrintable::Encode(TStream& source, std::int32_t byteCount) {
    std::int64_t left = BytesToEncode(source, byteCount);
    std::string result;
    if (left <= 0) return result;
    result.reserve(static_cast<std::size_t>(left + left / 8 + 16));

    std::array<unsigned char, ChunkSize> chunk;
    std::array<char, MostOutputPerChunk(ChunkSize)> encoded;
    TLineState line;
    while (left > 0) {
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(left, ChunkSize));
        const std::size_t got = source.Read(chunk.data(), wanted);
        if (got == 0) break;
        result.append(encoded.data(), EncodeChunk(chunk.data(), got, encoded.data(), line));
        left -= static_cast<std::int64_t>(got);
    }
    // Lines are joined with CR LF between them: none after a final soft break.
    if (line.BreakAfterLF) result += '=';
    if (line.EndsInBreak) result.resize(result.size() - 2);
    return result;
}
