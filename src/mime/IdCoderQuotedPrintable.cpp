#include "mime/IdCoderQuotedPrintable.h"

#include <algorithm>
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
    if (std::none_of(tail.begin(), tail.end(), IsBlankOrTab)) return text;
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

// What one byte becomes: the byte itself, or "=" and two hexadecimal
// digits. Kept as four characters so that every byte is written with one
// fixed-size copy and the output pointer then moves by Width.
struct alignas(8) TByteCode {
    char Text[4];
    std::uint32_t Width;
};

constexpr bool WrittenAsItIs(int b) { return (b >= 33 && b <= 126 && b != '=') || b == '\r' || b == '\n'; }

// Indexed by the byte, plus FollowedByBreak of the byte after it: a blank
// or TAB before a CR or LF is escaped, anywhere else it is written as it is.
constexpr std::array<TByteCode, 512> MakeByteCodes() {
    std::array<TByteCode, 512> codes{};
    for (int index = 0; index < 512; ++index) {
        const int b = index & 255;
        const bool blank = b == ' ' || b == '\t';
        if (WrittenAsItIs(b) || (blank && index < 256)) {
            codes[index] = {{static_cast<char>(b), 0, 0, 0}, 1};
        } else {
            codes[index] = {{'=', HexDigits[b >> 4], HexDigits[b & 15], 0}, 3};
        }
    }
    return codes;
}
constexpr std::array<TByteCode, 512> ByteCodes = MakeByteCodes();

constexpr std::array<std::uint16_t, 256> MakeFollowedByBreak() {
    std::array<std::uint16_t, 256> offsets{};
    offsets['\r'] = offsets['\n'] = 256;
    return offsets;
}
constexpr std::array<std::uint16_t, 256> FollowedByBreak = MakeFollowedByBreak();

// A line past this length gets a soft break.
constexpr std::size_t LongestUnbrokenLine = 71;
// The most characters a run of count bytes can give: three for every byte,
// a soft break ("=" CR LF) for every 72 of them, the LF and soft break
// carried over from the run before, one at the run's end, and room for the
// last fixed-size copy.
constexpr std::size_t MostOutput(std::size_t count) { return count * 3 + (count * 3 / 72 + 4) * 3; }

// The line in progress, carried from one run of input to the next. Kept in
// locals while a run is encoded: the output is written through a char
// pointer, which the compiler must assume may change any field it can see.
struct TLineState {
    std::size_t Length = 0;
    // The line grew too long with a CR whose LF may follow: the soft break
    // waits, so that it never comes between a CR and its LF (a decoder would
    // read the pair as two line breaks).
    bool BreakAfterLF = false;
    // The output so far ends in a soft break.
    bool EndsInBreak = false;
};

char* PutSoftBreak(char* out) {
    std::memcpy(out, "=\r\n", 3);
    return out + 3;
}

// Writes the code of bytes[i], which depends on the byte after it, and
// returns the characters it takes.
std::size_t PutByte(const unsigned char* bytes, std::size_t i, char*& out) {
    const TByteCode& code = ByteCodes[bytes[i] | FollowedByBreak[bytes[i + 1]]];
    std::memcpy(out, code.Text, sizeof code.Text);
    out += code.Width;
    return code.Width;
}

// Encodes the first count bytes into output and returns the characters
// written. The byte after them is looked at too, so bytes[count] must be
// readable: it is the first byte of the next run, or a zero byte standing
// for the end of the input (no CR or LF follows a final blank). A soft
// break is written as "=" CR LF at once; the caller takes the CR LF off
// again when nothing follows it.
std::size_t EncodeBytes(const unsigned char* bytes, std::size_t count, char* output, TLineState& line) {
    char* out = output;
    std::size_t length = line.Length;
    bool breakAfterLF = line.BreakAfterLF;
    std::size_t i = 0;
    while (i < count) {
        if (breakAfterLF) {
            breakAfterLF = false;
            if (bytes[i] == '\n') *out++ = static_cast<char>(bytes[i++]);
            out = PutSoftBreak(out);
            length = 0;
            continue;
        }
        // No byte adds more than three characters: this many cannot make the
        // line too long, and go without a check of their own.
        for (;;) {
            const std::size_t end = std::min(count, i + (LongestUnbrokenLine - length) / 3);
            if (end == i) break;
            char* const runStart = out;
            for (; i < end; ++i) PutByte(bytes, i, out);
            length += static_cast<std::size_t>(out - runStart);
        }
        // The last few bytes of a line, each checked.
        while (i < count && length <= LongestUnbrokenLine) length += PutByte(bytes, i++, out);
        if (length <= LongestUnbrokenLine) break;
        // A CR whose LF comes next (in this run or as the next run's first
        // byte) keeps it: the soft break goes after the pair.
        if (bytes[i - 1] == '\r' && bytes[i] == '\n') {
            breakAfterLF = true;
        } else {
            out = PutSoftBreak(out);
            length = 0;
        }
    }
    line.Length = length;
    line.BreakAfterLF = breakAfterLF;
    if (count > 0) line.EndsInBreak = length == 0;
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

    // The last byte read waits at the front for the read after it, which
    // decides whether it is a blank before a line break; one more place
    // holds the zero byte that marks the end of the input.
    std::array<unsigned char, ChunkSize + 2> chunk;
    // A run is a chunk and at most the byte that waited for it.
    std::array<char, MostOutput(ChunkSize + 1)> encoded;
    TLineState line;
    std::size_t waiting = 0;
    while (left > 0) {
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(left, ChunkSize));
        const std::size_t got = source.Read(chunk.data() + waiting, wanted);
        if (got == 0) break;
        left -= static_cast<std::int64_t>(got);
        const std::size_t available = waiting + got;
        waiting = left > 0 ? 1 : 0;
        if (waiting == 0) chunk[available] = 0;
        result.append(encoded.data(), EncodeBytes(chunk.data(), available - waiting, encoded.data(), line));
        if (waiting > 0) chunk[0] = chunk[available - 1];
    }
    // A read that delivered nothing ended the input early: the byte waiting
    // is its last.
    if (waiting > 0) {
        chunk[1] = 0;
        result.append(encoded.data(), EncodeBytes(chunk.data(), 1, encoded.data(), line));
    }
    // Lines are joined with CR LF between them: none after a final soft break.
    if (line.BreakAfterLF) result += '=';
    if (line.EndsInBreak) result.resize(result.size() - 2);
    return result;
}
