/*
 * Checks the Base64, UUE, XXE and quoted-printable encoders, both on whole strings and on streams
 * read from their current position. EncodeText cases also run through EncodeOnce with a factory
 * function, so both paths must agree. The 3-to-4 tests check what a byte count does: a count that
 * is not a multiple of three is refused before any read, a negative count or end position gives
 * nothing, and a short read raises. The quoted-printable tests compare the encoder with
 * QuotedPrintableByTheRules, a byte-at-a-time model, over many inputs and read sizes, so that
 * chunk and read edges never change the output.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "CoderTestSupport.h"
#include "ExpectRaises.h"
#include "base/Exceptions.h"
#include "mime/IdCoderMIME.h"
#include "mime/IdCoderQuotedPrintable.h"
#include "mime/IdCoderUUE.h"
#include "mime/IdCoderXXE.h"

namespace {

using namespace std::string_literals;

// The message each encoder raises for a byte count it refuses; both the 3-to-4 and the line tests
// match it exactly.
const char* const UnevenSizeInEncode =
    "Ungleichm\xE4\xDFige Gr\xF6\xDF"
    "e in Encode.";

// Byte i is (37*i + 11) mod 256; 37 is odd, so any 256 consecutive bytes hold every value once.
std::string Sample(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 37 + 11);
    return s;
}

std::string Repeat(std::string_view piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// ---- EncodeText through class references ----

struct EncodeTextCase {
    const char* name;
    TIdEncoderClass encoderClass;
    std::string text;
    std::string expected;
};

std::ostream& operator<<(std::ostream& os, const EncodeTextCase& c) {
    return os << c.name << " " << Escaped(c.text) << " -> " << Escaped(c.expected);
}

class EncodeTextExamples : public ::testing::TestWithParam<EncodeTextCase> {};

TEST_P(EncodeTextExamples, GiveTheirText) {
    const auto& c = GetParam();
    // encoderClass is a factory that returns a new encoder; EncodeOnce with the same factory must
    // give the same text.
    const auto encoder = c.encoderClass();
    EXPECT_EQ(Escaped(encoder->EncodeText(c.text)), Escaped(c.expected));
    EXPECT_EQ(Escaped(TIdEncoder::EncodeOnce(c.encoderClass, c.text)), Escaped(c.expected));
}

// Factories that create each concrete encoder behind a TIdEncoder pointer, used as class
// references in the cases.
const TIdEncoderClass MIME = &CreateInstance<TIdEncoderMIME, TIdEncoder>;
const TIdEncoderClass UUE = &CreateInstance<TIdEncoderUUE, TIdEncoder>;
const TIdEncoderClass XXE = &CreateInstance<TIdEncoderXXE, TIdEncoder>;
const TIdEncoderClass QP = &CreateInstance<TIdEncoderQuotedPrintable, TIdEncoder>;

// Base64 never breaks lines, even at 80 characters. UUE and XXE put a count character first, so
// empty input gives just the zero count, and a short group is padded with zero bytes: "a" becomes
// "!80``". In the quoted-printable cases a soft break comes once a line passes 71 characters. It
// is deferred past an LF that follows a CR, and at the very end of input it shrinks to a lone "=".
const EncodeTextCase EncodeTextCases[] = {
    {"MIMEEmpty", MIME, "", ""},
    {"MIME1", MIME, "f", "Zg=="},
    {"MIME2", MIME, "fo", "Zm8="},
    {"MIME3", MIME, "foo", "Zm9v"},
    {"MIME4", MIME, "foob", "Zm9vYg=="},
    {"MIME5", MIME, "fooba", "Zm9vYmE="},
    {"MIME6", MIME, "foobar", "Zm9vYmFy"},
    {"MIMEHighBytes", MIME, "\0\xFF\xFE"s, "AP/+"},
    {"MIMENoLineBreaks", MIME, std::string(60, 'x'), Repeat("eHh4", 20)},
    {"UUEEmpty", UUE, "", "`"},
    {"UUEabc", UUE, "abc", "#86)C"},
    {"UUEa", UUE, "a", "!80``"},
    {"UUE45Zeros", UUE, std::string(45, '\0'), "M" + std::string(60, '`')},
    {"XXEEmpty", XXE, "", "+"},
    {"XXEabc", XXE, "abc", "1MK7X"},
    {"XXEa", XXE, "a", "-ME++"},
    {"XXE45Zeros", XXE, std::string(45, '\0'), "h" + std::string(60, '+')},
    {"QPEmpty", QP, "", ""},
    {"QPMixed", QP, "a=\tc \r\n\xE9", "a=3D\tc=20\r\n=E9"},
    {"QPShortLineUnchanged", QP, "Hello, world!\r\n", "Hello, world!\r\n"},
    {"QP72Letters", QP, std::string(72, 'x'), std::string(72, 'x') + "="},
    {"QP71LettersAndEquals", QP, std::string(71, 'x') + "=", std::string(71, 'x') + "=3D="},
    {"QP70LettersAndBreak", QP, std::string(70, 'x') + "\r\n", std::string(70, 'x') + "\r\n="},
    // A soft break never comes between a CR and its LF: it follows the LF.
    {"QPCRLFPairStaysWhole", QP, std::string(71, 'x') + "\r\n", std::string(71, 'x') + "\r\n="},
    {"QPBlankCRLFPairStaysWhole", QP, std::string(68, 'x') + " \r\ny", std::string(68, 'x') + "=20\r\n=\r\ny"},
    {"QPLoneCRTakesTheSoftBreak", QP, std::string(71, 'x') + "\rz", std::string(71, 'x') + "\r=\r\nz"},
    {"QPFinalLongCR", QP, std::string(71, 'x') + "\r", std::string(71, 'x') + "\r="},
    {"QPSoftBreakThenMore", QP, std::string(73, 'x'), std::string(72, 'x') + "=\r\nx"},
    {"QPFinalBlankStays", QP, "a ", "a "},
    {"QPFinalTabStays", QP, "a\t", "a\t"},
    {"QPBlankNotBeforeBreak", QP, "a b\tc", "a b\tc"},
    {"QPTabBeforeLF", QP, "a\t\n", "a=09\n"},
    {"QPControlAndDelete", QP, "\x01\x0B\x0C\x1F\x7F\x80"s, "=01=0B=0C=1F=7F=80"},
    {"QPNul", QP, "\0"s, "=00"},
};
INSTANTIATE_TEST_SUITE_P(Encoders, EncodeTextExamples, ::testing::ValuesIn(EncodeTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeOnce, MakesTheClassNamedAtCompileTimeToo) {
    EXPECT_EQ(TIdEncoder::EncodeOnce<TIdEncoderQuotedPrintable>("x=y\r\n"), "x=3Dy\r\n");
    EXPECT_EQ(TIdEncoder::EncodeOnce<TIdEncoderMIME>("foo"), "Zm9v");
}

TEST(EncodeOnce, PassesTheEncodersErrorOn) {
    // 64 bytes is more than one UUE line can count, and EncodeOnce lets the exception through
    // unchanged.
    EXPECT_THROW(TIdEncoder::EncodeOnce(UUE, std::string(64, 'a')), EIdException);
}

// ---- the 3-to-4 encoders on streams ----

TEST(Encode3to4, EncodesByteCountsAndLeavesThePositionAfterThem) {
    TIdEncoderMIME encoder;
    TMemoryStream source(Sample(100));
    // 57 bytes are 19 groups, giving 76 characters. The other 43 bytes need 15 groups with one
    // byte in the last, so 60 characters ending in "==".
    const std::string first = encoder.Encode(source, 57);
    EXPECT_EQ(first.size(), 76u);
    EXPECT_EQ(source.Position(), 57);
    const std::string second = encoder.Encode(source, 57);
    EXPECT_EQ(second.size(), 60u);
    EXPECT_EQ(second.substr(58), "==");
    EXPECT_EQ(source.Position(), 100);
    EXPECT_EQ(first + second, encoder.EncodeText(Sample(57)) + encoder.EncodeText(Sample(100).substr(57)));
    // At the end of the source the next call reads nothing and gives an empty string.
    EXPECT_EQ(encoder.Encode(source, 57), "");
}

TEST(Encode3to4, StartsAtTheSourcesPosition) {
    TIdEncoderMIME encoder;
    TMemoryStream source("xxfoobar");
    source.SeekTo(2);
    EXPECT_EQ(encoder.Encode(source, TIdEncoder::AllBytes), "Zm9vYmFy");
}

class EncodeSizeError : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(EncodeSizeError, RaisesBeforeReadingAndTheEncoderGoesOn) {
    TIdEncoderMIME mime;
    TIdEncoderUUE uue;
    for (TIdEncoder* encoder : std::initializer_list<TIdEncoder*>{&mime, &uue}) {
        TMemoryStream source(Sample(100));
        source.SeekTo(10);
        // The refusal comes before any read, so the position stays at 10.
        EXPECT_TRUE(Raises<EIdException>([&] { encoder->Encode(source, GetParam()); }, UnevenSizeInEncode));
        EXPECT_EQ(source.Position(), 10);
        // Three bytes then encode normally: 4 characters for Base64, 5 for UUE with its count
        // character.
        EXPECT_EQ(encoder->Encode(source, 3).size(), encoder == &uue ? 5u : 4u);
    }
}

// 56, 2, 1 and 2147483645 all leave a remainder when divided by three.
INSTANTIATE_TEST_SUITE_P(Counts, EncodeSizeError, ::testing::Values(56, 2, 1, 2147483645));

TEST(Encode3to4, TheAllBytesCountNeedNotBeAMultipleOfThree) {
    TIdEncoderMIME encoder;
    TMemoryStream source("fooba");
    // 2147483647 leaves a remainder of 1 yet is accepted, and encodes only the five bytes the
    // source holds.
    EXPECT_EQ(encoder.Encode(source, 2147483647), "Zm9vYmE=");
}

TEST(Encode3to4, ANegativeCountOrAPositionPastTheEndReadsNothing) {
    TIdEncoderMIME encoder;
    TMemoryStream source("foobar");
    EXPECT_EQ(encoder.Encode(source, -3), "");
    EXPECT_EQ(source.Position(), 0);
    source.SeekTo(10);
    EXPECT_EQ(encoder.Encode(source, 3), "");
    EXPECT_EQ(source.Position(), 10);
}

TEST(Encode3to4, AStreamThatDeliversLessThanItsSizeRaisesTheReadError) {
    TIdEncoderMIME encoder;
    codertest::TStingyStream source("foobar", 100, 4);
    // Running out of bytes before the expected size raises EReadError with this text.
    EXPECT_TRUE(Raises<EReadError>([&] { encoder.Encode(source, TIdEncoder::AllBytes); }, "Stream-Lesefehler"));
}

TEST(Encode3to4, TheFillCharacterCanBeChanged) {
    TIdEncoderMIME encoder;
    encoder.FillChar = '*';
    // Only the padding changes: "f" gives "Zg" followed by two fill characters.
    EXPECT_EQ(encoder.EncodeText("f"), "Zg**");
    EXPECT_EQ(encoder.EncodeText("fo"), "Zm8*");
}

TEST(Encode3to4, EncodeTripletSplitsTheBitsOverTheCodingTable) {
    TIdEncoderMIME mime;
    TIdEncoderUUE uue;
    TIdEncoderXXE xxe;
    // 'a' 'b' 'c' is 0x616263, whose six-bit pieces are 24, 22, 9 and 35: "YWJj" in Base64, and in
    // UUE, where the value is the code minus 32, "86)C".
    EXPECT_EQ(mime.EncodeTriplet('a', 'b', 'c'), "YWJj");
    EXPECT_EQ(mime.EncodeTriplet(0xFF, 0xFF, 0xFF), "////");
    EXPECT_EQ(uue.EncodeTriplet('a', 'b', 'c'), "86)C");
    EXPECT_EQ(xxe.EncodeTriplet(0, 0, 0), "++++");
}

// ---- the UUE and XXE line encoders ----

struct LineCase {
    const char* name;
    // Factory creating the encoder as a TIdEncoderUUEBase, so both line encoders run through one
    // test.
    TIdEncoderUUEBaseClass encoderClass;
    char fullLine;   // the length character of 45 bytes
    char tenBytes;   // ... of 10 bytes
    char mostBytes;  // ... of 63 bytes
};

std::ostream& operator<<(std::ostream& os, const LineCase& c) { return os << c.name; }

class LineEncoders : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineEncoders, BeginEachLineWithTheCountOfItsBytes) {
    const auto& c = GetParam();
    const auto encoder = c.encoderClass();
    TMemoryStream source(Sample(100));
    const std::string first = encoder->Encode(source, 45);
    const std::string second = encoder->Encode(source, 45);
    const std::string third = encoder->Encode(source, 45);
    // 45 bytes are 15 groups of four characters, plus the count character: 61.
    EXPECT_EQ(first.size(), 61u);
    EXPECT_EQ(first[0], c.fullLine);
    EXPECT_EQ(second[0], c.fullLine);
    // The last 10 bytes need 4 groups, so 16 characters plus the count.
    EXPECT_EQ(third.size(), 1u + 16u);
    EXPECT_EQ(third[0], c.tenBytes);
    EXPECT_EQ(source.Position(), 100);
    EXPECT_EQ(encoder->EncodeText(Sample(63))[0], c.mostBytes);
}

// One length character stands for at most 63 bytes: a call that would take
// more is refused before anything is read.
TEST_P(LineEncoders, RefuseALineOfMoreThan63Bytes) {
    const auto encoder = GetParam().encoderClass();
    TMemoryStream source(Sample(64));
    EXPECT_TRUE(Raises<EIdException>([&] { encoder->Encode(source, TIdEncoder::AllBytes); }, UnevenSizeInEncode));
    EXPECT_EQ(source.Position(), 0);
    // 66 is a multiple of three but still more than 63 bytes, so it is refused too.
    EXPECT_THROW(encoder->Encode(source, 66), EIdException);
    // 63 bytes are 21 groups: 84 characters after the count.
    EXPECT_EQ(encoder->Encode(source, 63).size(), 1u + 84u);
}

INSTANTIATE_TEST_SUITE_P(
    Alphabets, LineEncoders,
    ::testing::Values(LineCase{"UUE", &CreateInstance<TIdEncoderUUE, TIdEncoderUUEBase>, 'M', '*', '_'},
                      LineCase{"XXE", &CreateInstance<TIdEncoderXXE, TIdEncoderUUEBase>, 'h', '8', 'z'}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- quoted-printable on streams ----

TEST(EncodeQuotedPrintable, HexEscapeWritesTwoUpperCaseDigits) {
    EXPECT_EQ(HexEscape('='), "=3D");
    EXPECT_EQ(HexEscape(0xE9), "=E9");
    EXPECT_EQ(HexEscape(9), "=09");
    EXPECT_EQ(HexEscape(0), "=00");
}

TEST(EncodeQuotedPrintable, TakesAtMostTheByteCountFromThePosition) {
    TIdEncoderQuotedPrintable encoder;
    TMemoryStream source("ab=def");
    source.SeekTo(1);
    // Three bytes from position 1 are "b=d"; the position then stands at 4, and counts of 0 or -1
    // leave it there.
    EXPECT_EQ(encoder.Encode(source, 3), "b=3Dd");
    EXPECT_EQ(source.Position(), 4);
    EXPECT_EQ(encoder.Encode(source, 0), "");
    EXPECT_EQ(encoder.Encode(source, -1), "");
    EXPECT_EQ(source.Position(), 4);
}

// Soft-broken lines end in "=" and hold 73 to 75 characters; no line holds more.
TEST(EncodeQuotedPrintable, SoftBreaksKeepEveryLineWithin75Characters) {
    std::mt19937 rng(7);
    const std::string input = RandomBytes(rng, 5000);
    const std::string out = TIdEncoderQuotedPrintable().EncodeText(input);
    std::size_t start = 0;
    int softBreaks = 0;
    for (std::size_t at = out.find("=\r\n"); at != std::string::npos; at = out.find("=\r\n", at + 3)) {
        // A line's length counts its ending '=' and not the CR LF. Since a break comes once the
        // text passes 71 characters and one step adds at most three, lines hold 73 to 75
        // characters.
        const std::size_t length = at + 1 - start;
        EXPECT_GE(length, 73u);
        EXPECT_LE(length, 75u);
        start = at + 3;
        ++softBreaks;
    }
    EXPECT_LE(out.size() - start, 75u);
    EXPECT_GT(softBreaks, 100);
    // Only printable ASCII, blank, tab, CR and LF may appear in the output.
    EXPECT_EQ(out.find_first_not_of("!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                    "abcdefghijklmnopqrstuvwxyz{|}~ \t\r\n"),
              std::string::npos);
}

// The look-ahead for a CR or LF after a blank reaches into the next
// 8192-byte chunk: a decoder drops a blank written as it is before a break.
TEST(EncodeQuotedPrintable, ABlankEndingAChunkIsEscapedWhenTheNextChunkBeginsWithABreak) {
    // The blank is the 8192nd byte, the last of the first chunk, and the CR that makes it need
    // escaping begins the next chunk.
    const std::string input = std::string(8191, 'x') + " \r\ny \r\n";
    std::string out = TIdEncoderQuotedPrintable().EncodeText(input);
    // Soft breaks are removed so that only the escapes are compared.
    for (auto at = out.find("=\r\n"); at != std::string::npos; at = out.find("=\r\n", at)) out.erase(at, 3);
    EXPECT_EQ(out, std::string(8191, 'x') + "=20\r\ny=20\r\n");
}

// The rules of the encoder applied one byte at a time over the whole input,
// without chunks or tables: what the encoder must give for any input.
std::string QuotedPrintableByTheRules(std::string_view in) {
    // A blank stays as it is unless the next byte is a CR or LF. Printable bytes other than '=',
    // and CR and LF themselves, stay too; everything else becomes =HH.
    const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    std::string out;
    std::size_t length = 0;
    bool breakAfterLF = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        const auto b = static_cast<unsigned char>(c);
        // A break deferred from the CR is due now, unless this byte is the LF of the pair, which
        // then takes the line over 71 and breaks right after itself.
        if (breakAfterLF) {
            breakAfterLF = false;
            if (c != '\n') {
                out += "=\r\n";
                length = 0;
            }
        }
        const bool blank = c == ' ' || c == '\t';
        const bool asItIs =
            blank ? !(i + 1 < in.size() && isBreak(in[i + 1])) : (b >= 33 && b <= 126 && c != '=') || isBreak(c);
        const std::string piece = asItIs ? std::string(1, c) : HexEscape(b);
        out += piece;
        length += piece.size();
        // 71 'x' plus a CR reach 72, and with an LF next the break waits; a lone CR breaks at
        // once, giving "\r=\r\n".
        if (length > 71) {
            if (c == '\r' && (i + 1 == in.size() || in[i + 1] == '\n')) {
                breakAfterLF = true;
            } else {
                out += "=\r\n";
                length = 0;
            }
        }
    }
    // Input that ends on a long CR gets only the '='.
    if (breakAfterLF) out += '=';
    // Input that ends just after a soft break drops that break's CR LF and ends in '=': 72 'x'
    // give 72 'x' and "=".
    if (!in.empty() && length == 0 && !breakAfterLF) out.resize(out.size() - 2);
    return out;
}

// Inputs across several chunks, read whole and in reads of odd sizes: the
// output never depends on where a read ends.
TEST(EncodeQuotedPrintable, GivesWhatTheRulesGiveByteForByteWhereverAReadEnds) {
    std::mt19937 rng(2111);
    static const char Mix[] = {' ', '\t', '\r', '\n', '=', 'a', '.', '~', '\xE9', '\x01', '\0'};
    // Eleven Mix characters plus six more values: indices from 11 up give 'x' on even rounds and a
    // random byte on odd rounds.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Mix + 5);
    std::uniform_int_distribution<int> byte(0, 255);
    TIdEncoderQuotedPrintable encoder;
    // Sizes sit on both sides of the 72-character line limit and the 8192-byte chunk edge.
    for (const std::size_t n : {0u, 1u, 71u, 72u, 73u, 8191u, 8192u, 8193u, 20000u}) {
        for (int round = 0; round < 4; ++round) {
            std::string input;
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t p = pick(rng);
                input += p < sizeof Mix ? Mix[p] : static_cast<char>(round % 2 == 0 ? 'x' : byte(rng));
            }
            const std::string expected = QuotedPrintableByTheRules(input);
            ASSERT_EQ(Escaped(encoder.EncodeText(input)), Escaped(expected)) << n;
            // Read sizes of 1, 2, 71, 4096 and 8191 make reads end inside CR LF pairs, escapes and
            // chunks.
            for (const std::size_t step : {1u, 2u, 71u, 4096u, 8191u}) {
                codertest::TStingyStream source(input, step, input.size());
                ASSERT_EQ(Escaped(encoder.Encode(source, TIdEncoder::AllBytes)), Escaped(expected)) << n << " " << step;
            }
        }
    }
}

// A read that delivers less than asked forms a chunk of its own; a read
// that delivers nothing ends the input.
TEST(EncodeQuotedPrintable, EncodesWhatAShortReadDeliversAndStopsWhenNothingComes) {
    TIdEncoderQuotedPrintable encoder;
    codertest::TStingyStream twoAtATime("a \r\nb \r\n", 2, 100);
    // Reads of two bytes put "a " and "\r\n" in separate reads, yet each blank is still escaped.
    EXPECT_EQ(encoder.Encode(twoAtATime, TIdEncoder::AllBytes), "a=20\r\nb=20\r\n");

    codertest::TStingyStream dry("a=b", 100, 0);
    EXPECT_EQ(encoder.Encode(dry, TIdEncoder::AllBytes), "");

    // A CR that ends a read and the LF that begins the next stay together.
    codertest::TStingyStream splitPair(std::string(71, 'x') + "\r\ny", 72, 100);
    // The first read ends on the CR at 72 characters, and the soft break still waits for the LF.
    EXPECT_EQ(encoder.Encode(splitPair, TIdEncoder::AllBytes), std::string(71, 'x') + "\r\n=\r\ny");

    codertest::TStingyStream cutShort("a=bcdef", 3, 4);
    // Only the first four bytes, "a=bc", are delivered and encoded.
    EXPECT_EQ(encoder.Encode(cutShort, TIdEncoder::AllBytes), "a=3Dbc");
}

}  // namespace
