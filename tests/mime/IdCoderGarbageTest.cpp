// Every decoder on garbage: random bytes, text made of the characters that
// matter, and mutated good lines. Each input sits flush against an
// inaccessible page, so a read past its end (or before its start) faults in
// any build; the output must match a plain transcription of the decoding
// rules.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "CoderTestSupport.h"
#include "base/Exceptions.h"
#include "mime/IdCoderMIME.h"
#include "mime/IdCoderQuotedPrintable.h"
#include "mime/IdCoderUUE.h"
#include "mime/IdCoderXXE.h"

namespace {

using codertest::TDecoderKind;

// Room for one input between two pages that cannot be touched.
class TGuardedBuffer {
public:
    // Rounds the capacity up to whole pages and maps one leading page, the data pages and one
    // trailing page. Then it makes both outer pages inaccessible. With 4096-byte pages and a
    // capacity of 8192, FDataSize is 8192 and FSize is 16384.
    explicit TGuardedBuffer(std::size_t capacity) {
        FPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        FDataSize = (capacity + FPage - 1) / FPage * FPage;
        FSize = FDataSize + 2 * FPage;
        void* p = ::mmap(nullptr, FSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("mmap");
        FBase = static_cast<char*>(p);
        ::mprotect(FBase, FPage, PROT_NONE);
        ::mprotect(FBase + FPage + FDataSize, FPage, PROT_NONE);
    }
    // Unmaps the whole region, both guard pages included.
    ~TGuardedBuffer() { ::munmap(FBase, FSize); }
    // A copy would unmap the same region a second time, so copying is deleted.
    TGuardedBuffer(const TGuardedBuffer&) = delete;
    TGuardedBuffer& operator=(const TGuardedBuffer&) = delete;

    // The bytes copied so that their last one precedes the guard page.
    std::string_view AtEnd(std::string_view bytes) {
        // Requires bytes.size() <= FDataSize. The last byte lands just before the trailing guard,
        // so reading one byte too far faults. An empty input gives a zero-length view starting at
        // the guard.
        char* to = FBase + FPage + FDataSize - bytes.size();
        std::memcpy(to, bytes.data(), bytes.size());
        return {to, bytes.size()};
    }
    // The bytes copied so that their first one follows the guard page.
    std::string_view AtStart(std::string_view bytes) {
        // Only a read before the first byte faults here. An overrun past the end stays in the data
        // pages, which is why the test alternates with AtEnd.
        char* to = FBase + FPage;
        std::memcpy(to, bytes.data(), bytes.size());
        return {to, bytes.size()};
    }

private:
    // FPage is the system page size. FDataSize is the usable part, a whole number of pages. FSize
    // is the whole mapping. FBase is the start of the leading guard page.
    std::size_t FPage = 0;
    std::size_t FDataSize = 0;
    std::size_t FSize = 0;
    char* FBase = nullptr;
};

// ---- the decoding rules, written out plainly ----

int PlainTableValue(std::string_view alphabet, char c) {
    // NUL and every byte above 127 count as invalid (255). Any other character's value is the
    // index of its first occurrence in the alphabet.
    const auto code = static_cast<unsigned char>(c);
    if (code == 0 || code > 127) return 255;
    const auto at = alphabet.find(c);
    return at == std::string_view::npos ? 255 : static_cast<int>(at);
}

// Only whole groups of four are decoded, and a trailing group of one to three characters is
// ignored. An invalid character ORs in 255, eight bits, which spill into the previous character's
// low two bits.
std::string PlainFourToThree(std::string_view text, std::string_view alphabet, char fill) {
    std::string out;
    for (std::size_t i = 0; i + 4 <= text.size(); i += 4) {
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) v = (v << 6) | static_cast<unsigned>(PlainTableValue(alphabet, text[i + k]));
        const std::string three{static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
        // A fill in the third place is checked first, so both "xy=z" and "xy==" give one byte.
        // "xyz=" gives two.
        if (text[i + 2] == fill) {
            out += three.substr(0, 1);
        } else if (text[i + 3] == fill) {
            out += three.substr(0, 2);
        } else {
            out += three;
        }
    }
    return out;
}

// For UUE, blanks are turned into '`' before the length character is read. The first character's
// value n is the byte count.
std::string PlainLine(std::string text, std::string_view alphabet, bool blanksAreZero) {
    if (blanksAreZero)
        for (auto& c : text)
            if (c == ' ') c = '`';
    if (text.empty()) return "";
    const int n = PlainTableValue(alphabet, text[0]);
    std::string rest = text.substr(1);
    // Needed characters are rounded up to a whole group: n=4 needs 8 and n=6 needs 8. An invalid
    // length character (255) asks for 340.
    const std::size_t length = static_cast<std::size_t>(n % 3 == 0 ? n / 3 * 4 : n / 3 * 4 + 4);
    // Extra characters are cut off and missing ones are padded with the alphabet's zero character.
    rest.resize(length, alphabet[0]);
    // The positions beyond n bytes are marked with '~' so PlainFourToThree drops them: n=4 gives
    // 3+1 bytes, n=5 gives 3+2. A '~' that is already in the line also counts as fill.
    if (n % 3 == 1) rest[length - 2] = rest[length - 1] = '~';
    if (n % 3 == 2) rest[length - 1] = '~';
    return PlainFourToThree(rest, alphabet, '~');
}

bool IsHexDigit(char c) { return std::string_view("0123456789ABCDEFabcdef").find(c) != std::string_view::npos; }
bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// Drops at most two leading CR or LF characters in any mix, so a third break stays.
void SkipBreaks(std::string& rest) {
    for (int k = 0; k < 2 && !rest.empty() && IsBreak(rest[0]); ++k) rest.erase(0, 1);
}

// Trailing blanks, TABs and breaks are stripped, and only the breaks among them are put back in
// order. For example, "ab \r\n" becomes "ab\r\n".
std::string PlainQuotedPrintable(std::string text) {
    std::string removed;
    while (!text.empty() && std::string_view(" \t\r\n").find(text.back()) != std::string_view::npos) {
        removed.insert(removed.begin(), text.back());
        text.pop_back();
    }
    for (char c : removed)
        if (IsBreak(c)) text += c;
    std::string out;
    while (!text.empty()) {
        const auto eq = text.find('=');
        // With no '=' left, substr(0, npos) copies the rest of the text.
        out += text.substr(0, eq);
        if (eq == std::string::npos) break;
        text.erase(0, eq + 1);
        // A lone '=' at the very end yields nothing.
        if (text.empty()) break;
        std::string digits;
        // One or two hex digits are taken, so "=A" alone decodes to byte 0x0A.
        while (digits.size() < 2 && !text.empty() && IsHexDigit(text[0])) {
            digits += text[0];
            text.erase(0, 1);
        }
        // An '=' with no hex digit acts as a soft break and swallows up to two following breaks.
        if (digits.empty()) {
            SkipBreaks(text);
            continue;
        }
        // At most two hex digits, so the value always fits in a byte.
        const char byte = static_cast<char>(std::stoi(digits, nullptr, 16));
        // An escaped blank followed by a break becomes a blank plus CR LF, whichever one- or
        // two-character break followed it.
        if (byte == ' ' && !text.empty() && IsBreak(text[0])) {
            out += " \r\n";
            SkipBreaks(text);
        } else {
            out += byte;
        }
    }
    return out;
}

// Chooses the plain rules for each decoder kind. Only UUE reads blanks as zero.
std::string PlainDecode(TDecoderKind kind, std::string_view text) {
    switch (kind) {
        case TDecoderKind::MIME:
            return PlainFourToThree(text, Base64CodingTable, '=');
        case TDecoderKind::UUE:
            return PlainLine(std::string(text), UUECodingTable, true);
        case TDecoderKind::XXE:
            return PlainLine(std::string(text), XXECodingTable, false);
        case TDecoderKind::QuotedPrintable:
            return PlainQuotedPrintable(std::string(text));
    }
    return "";
}

// ---- inputs ----

class TGarbage {
public:
    // Everything is drawn from one seeded generator, so a seed always replays the same inputs.
    explicit TGarbage(std::uint32_t seed) : FRng(seed) {}

    std::string Next(TDecoderKind kind) {
        // The four input shapes are equally likely.
        switch (Pick(4)) {
            case 0:
                return RandomBytes(FRng, Pick(300));
            case 1:
                return FromCharacters(kind, Pick(300));
            case 2:
                return Mutated(GoodText(kind));
            default:
                return Mutated(FromCharacters(kind, Pick(90)));
        }
    }

private:
    // Uniform in [0, n-1]. Every caller passes n of at least 1.
    std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(FRng); }

    // The characters each decoder treats specially, its alphabet, and a few others.
    std::string FromCharacters(TDecoderKind kind, std::size_t n) {
        std::string pool;
        switch (kind) {
            case TDecoderKind::MIME:
                // Repeated extras such as "=" or blanks weigh their chances above a single
                // alphabet character.
                pool = std::string(Base64CodingTable) + "====  \r\n*\xE9";
                break;
            case TDecoderKind::UUE:
                pool = std::string(UUECodingTable) + "~~~    \r\nabz\xE9";
                break;
            case TDecoderKind::XXE:
                pool = std::string(XXECodingTable) + "~~~    \r\n*`\xE9";
                break;
            case TDecoderKind::QuotedPrintable:
                pool = "====== \t\r\n0123456789ABCDEFabcdefGgxyz\xE9";
                break;
        }
        // NUL is added to every pool. The plain rules treat it as invalid.
        pool += '\0';
        std::string s(n, '\0');
        for (auto& c : s) c = pool[Pick(pool.size())];
        return s;
    }

    // Encodes up to 63 random bytes. For UUE and XXE the bytes are cut to at most 45.
    std::string GoodText(TDecoderKind kind) {
        const std::string bytes = RandomBytes(FRng, Pick(64));
        switch (kind) {
            case TDecoderKind::MIME:
                return TIdEncoderMIME().EncodeText(bytes);
            case TDecoderKind::UUE:
                return TIdEncoderUUE().EncodeText(bytes.substr(0, 45));
            case TDecoderKind::XXE:
                return TIdEncoderXXE().EncodeText(bytes.substr(0, 45));
            case TDecoderKind::QuotedPrintable:
                return TIdEncoderQuotedPrintable().EncodeText(bytes);
        }
        return bytes;
    }

    // Makes one to four edits, each a replacement, insertion, deletion or truncation at a random
    // place. On an empty string only the insertion changes anything.
    std::string Mutated(std::string s) {
        const std::size_t edits = 1 + Pick(4);
        for (std::size_t e = 0; e < edits; ++e) {
            const char c = static_cast<char>(Pick(256));
            const std::size_t at = s.empty() ? 0 : Pick(s.size());
            switch (Pick(4)) {
                case 0:
                    if (!s.empty()) s[at] = c;
                    break;
                case 1:
                    s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), c);
                    break;
                case 2:
                    if (!s.empty()) s.erase(at, 1);
                    break;
                default:
                    s.resize(at);
                    break;
            }
        }
        return s;
    }

    std::mt19937 FRng;
};

class GarbageInput : public ::testing::TestWithParam<TDecoderKind> {};

// Each input is checked against the plain rules, and MIME input must raise exactly when its length
// is no multiple of four.
TEST_P(GarbageInput, NeverCrashesAndDecodesByTheRules) {
    const TDecoderKind kind = GetParam();
    const auto decoder = codertest::MakeDecoder(kind);
    // The seed is offset by the kind, so each decoder gets its own sequence of inputs.
    TGarbage garbage(20240611u + static_cast<std::uint32_t>(kind));
    // 8192 bytes lie far above the longest input made here, which is a few hundred bytes.
    TGuardedBuffer buffer(8192);
    TMemoryStream out;
    for (int i = 0; i < 5000; ++i) {
        const std::string input = garbage.Next(kind);
        // Even inputs sit against the trailing guard and odd ones against the leading guard, so
        // overruns in both directions fault.
        const std::string_view text = i % 2 == 0 ? buffer.AtEnd(input) : buffer.AtStart(input);
        // The stream is reused and emptied for each input, so earlier output does not count.
        out.SetSize(0);
        const bool sizeError = kind == TDecoderKind::MIME && input.size() % 4 != 0;
        try {
            decoder->DecodeToStream(text, out);
            ASSERT_FALSE(sizeError) << Escaped(input);
        } catch (const EIdException&) {
            ASSERT_TRUE(sizeError) << Escaped(input);
            // A MIME size error must raise before anything is written.
            ASSERT_EQ(out.Size(), 0);
            continue;
        }
        ASSERT_EQ(Escaped(out.Data()), Escaped(PlainDecode(kind, input))) << Escaped(input);
    }
}

// Lines far longer than the stack space the decoders keep for ordinary ones.
TEST_P(GarbageInput, LongLinesToo) {
    const TDecoderKind kind = GetParam();
    const auto decoder = codertest::MakeDecoder(kind);
    std::mt19937 rng(77);
    TGuardedBuffer buffer(1 << 16);
    for (int i = 0; i < 20; ++i) {
        std::string input = RandomBytes(rng, 4000 + static_cast<std::size_t>(i) * 3000);
        if (i % 2 == 0)
            for (std::size_t k = 0; k < input.size(); k += 7) input[k] = '=';
        // Trimmed to a multiple of four, so the MIME decoder does not raise here.
        input.resize(input.size() / 4 * 4);
        TMemoryStream out;
        decoder->DecodeToStream(buffer.AtEnd(input), out);
        ASSERT_TRUE(out.Data() == PlainDecode(kind, input)) << i;
    }
}

// Each instance is named by streaming its kind.
INSTANTIATE_TEST_SUITE_P(Decoders, GarbageInput,
                         ::testing::Values(TDecoderKind::MIME, TDecoderKind::UUE, TDecoderKind::XXE,
                                           TDecoderKind::QuotedPrintable),
                         [](const auto& info) {
                             std::ostringstream os;
                             os << info.param;
                             return os.str();
                         });

}  // namespace
