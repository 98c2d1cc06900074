/*
 * Checks the Base64, UUE, XXE and quoted-printable decoders against fixed texts, their 256-entry
 * decode tables, and the way DecodeToStream writes. Every DecodeCase goes through
 * codertest::Decode for its kind, and the results compare as Escaped strings so that control and
 * eight-bit bytes stay readable in a failure. The later tests cover several things: a single quad,
 * writes at a stream position, and texts whose length is not a multiple of four. They also cover a
 * destination that keeps fewer bytes than written, and texts long enough to be written in one
 * piece.
 */
#include <gtest/gtest.h>

#include <string>

#include "CoderTestSupport.h"
#include "ExpectRaises.h"
#include "base/Exceptions.h"
#include "mime/IdCoderMIME.h"
#include "mime/IdCoderQuotedPrintable.h"
#include "mime/IdCoderUUE.h"
#include "mime/IdCoderXXE.h"

namespace {

using namespace std::string_literals;
using codertest::Decode;
using codertest::TDecoderKind;

// One decoding example: the decoder kind, the encoded text and the exact bytes it must give; name
// becomes the test-name suffix.
struct DecodeCase {
    const char* name;
    TDecoderKind kind;
    std::string text;
    std::string expected;
};

// gtest prints this for a failing parameter; Escaped keeps raw bytes readable.
std::ostream& operator<<(std::ostream& os, const DecodeCase& c) {
    return os << c.kind << " " << Escaped(c.text) << " -> " << Escaped(c.expected);
}

class DecodeExamples : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeExamples, GiveTheirBytes) {
    const auto& c = GetParam();
    EXPECT_EQ(Escaped(Decode(c.kind, c.text)), Escaped(c.expected));
}

// Each character's table value is ORed into its six-bit slot, so '=' or any absent character reads
// as 255 and sets eight bits. In "A*AA", 255<<12 is 0x0FF000, which gives bytes 0F F0 00. The
// fills set how many bytes a group gives: two give one byte, one gives two. As QQ=A shows, a fill
// in third place already ends the group at one byte, and the next group is decoded afresh.
const DecodeCase Base64Cases[] = {
    {"Plain", TDecoderKind::MIME, "QUJD", "ABC"},
    {"OneFill", TDecoderKind::MIME, "QUI=", "AB"},
    {"TwoFills", TDecoderKind::MIME, "QQ==", "A"},
    {"FillInThirdPlaceEndsGroup", TDecoderKind::MIME, "QQ=A", "A"},
    {"GroupAfterPaddedGroup", TDecoderKind::MIME, "QQ==QUJD", "AABC"},
    {"FillsOnly", TDecoderKind::MIME, "====", "\xFF"},
    {"Empty", TDecoderKind::MIME, "", ""},
    // An absent character counts 255 and spreads ones into its neighbours.
    {"AbsentCharacterSpreads", TDecoderKind::MIME, "A*AA", "\x0F\xF0\x00"s},
    {"EightBitCharacterIsAbsent", TDecoderKind::MIME, "AAA\xE9", "\x00\x00\xFF"s},
    {"NulCharacterIsAbsent", TDecoderKind::MIME, "AAA\0"s, "\x00\x00\xFF"s},
};
INSTANTIATE_TEST_SUITE_P(Base64, DecodeExamples, ::testing::ValuesIn(Base64Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first character is the byte count, taken from the UUE alphabet with '`' as 0, so '#' means
// 3. In "#0V", '0' is 16, 'V' is 54 and the missing characters count zero, so 16<<18 | 54<<12 =
// 0x436000 gives 'C', '`', NUL. A blank decodes as zero even though the table marks it absent.
const DecodeCase UUECases[] = {
    {"Cat", TDecoderKind::UUE, "#0V%T", "Cat"},
    {"LongerRestIsCut", TDecoderKind::UUE, "#0V%TX", "Cat"},
    {"FullLineOfBackquotes", TDecoderKind::UUE, "M" + std::string(60, '`'), std::string(45, '\0')},
    {"FullLineOfBlanks", TDecoderKind::UUE, "M" + std::string(60, ' '), std::string(45, '\0')},
    {"CountZeroBackquote", TDecoderKind::UUE, "`", ""},
    {"CountZeroBlank", TDecoderKind::UUE, " ", ""},
    {"BlankAmongDataIsZero", TDecoderKind::UUE, "#0V% ", "Ca@"},
    {"Empty", TDecoderKind::UUE, "", ""},
    // A rest shorter than the count calls for is made up with zeros.
    {"ShortRestCountsZero", TDecoderKind::UUE, "#0V", "C`\0"s},
    {"AbsentCountCallsFor255Bytes", TDecoderKind::UUE, "~", std::string(255, '\0')},
};
INSTANTIATE_TEST_SUITE_P(UUE, DecodeExamples, ::testing::ValuesIn(UUECases),
                         [](const auto& info) { return std::string(info.param.name); });

// In the XXE alphabet '1' is 3, '0' is 2 and '-' is 1. A blank is absent here, so as the fourth
// character of "1Eq3 " its 255 fills the whole last byte with ones, and as a count it calls for
// 255 bytes.
const DecodeCase XXECases[] = {
    {"Cat", TDecoderKind::XXE, "1Eq3o", "Cat"},
    {"TwoBytes", TDecoderKind::XXE, "0Eq2+", "Ca"},
    {"OneByte", TDecoderKind::XXE, "-Ek++", "C"},
    {"BlankIsAbsent", TDecoderKind::XXE, "1Eq3 ", "Ca\xFF"},
    {"CountZero", TDecoderKind::XXE, "+", ""},
    {"ShortRestCountsZero", TDecoderKind::XXE, "1Eq", "C`\0"s},
    {"BlankCountCallsFor255Bytes", TDecoderKind::XXE, " ", std::string(255, '\0')},
};
INSTANTIATE_TEST_SUITE_P(XXE, DecodeExamples, ::testing::ValuesIn(XXECases),
                         [](const auto& info) { return std::string(info.param.name); });

// '=' with hex digits in either case gives that byte, and one digit gives its value alone. '='
// before a non-hex character is dropped, so in "a==41" the first '=' goes and "=41" gives 'A'.
// Unescaped blanks and tabs before a break are trimmed, while escaped ones stay. A soft break
// swallows the two characters after '=': in "a=\n\r\nb" the "\n\r" goes and the last LF stays.
const DecodeCase QuotedPrintableCases[] = {
    {"SoftBreakAtEnd", TDecoderKind::QuotedPrintable, "abc=\r\n", "abc"},
    {"UpperHex", TDecoderKind::QuotedPrintable, "a=3Db\r\n", "a=b\r\n"},
    {"LowerHex", TDecoderKind::QuotedPrintable, "a=3db\r\n", "a=b\r\n"},
    {"OneDigit", TDecoderKind::QuotedPrintable, "a=3\r\n", "a\x03\r\n"},
    {"NoDigitDropsEquals", TDecoderKind::QuotedPrintable, "a=Gb\r\n", "aGb\r\n"},
    {"DoubleEquals", TDecoderKind::QuotedPrintable, "a==41\r\n", "aA\r\n"},
    {"TrailingBlankAndTab", TDecoderKind::QuotedPrintable, "a \t\r\n", "a\r\n"},
    {"EscapedBlankBeforeBreak", TDecoderKind::QuotedPrintable, "=20\r\n", " \r\n"},
    {"EmptyLine", TDecoderKind::QuotedPrintable, "\r\n", "\r\n"},
    {"OneDigitNoBreak", TDecoderKind::QuotedPrintable, "a=4", "a\x04"},
    {"EqualsAtVeryEnd", TDecoderKind::QuotedPrintable, "a=", "a"},
    {"EightBitEscapes", TDecoderKind::QuotedPrintable, "=E9t=e9\r\n", "\xE9t\xE9\r\n"},
    {"SoftBreakInsideText", TDecoderKind::QuotedPrintable, "a=\r\nb\r\n", "ab\r\n"},
    {"SoftBreakTakesTwoBreakCharacters", TDecoderKind::QuotedPrintable, "a=\n\r\nb", "a\nb"},
    // An escaped blank before a lone LF still ends its line with CR LF.
    {"EscapedBlankBeforeLoneLF", TDecoderKind::QuotedPrintable, "=20\nx", " \r\nx"},
    {"TrailingBlanksBetweenBreaks", TDecoderKind::QuotedPrintable, "a \r\n \r\n", "a\r\n\r\n"},
    {"BlankAfterEscapeIsTrimmed", TDecoderKind::QuotedPrintable, "=20 \r\n", " \r\n"},
    {"NulPassesThrough", TDecoderKind::QuotedPrintable, "a\0b=00\r\n"s, "a\0b\0\r\n"s},
};
INSTANTIATE_TEST_SUITE_P(QuotedPrintable, DecodeExamples, ::testing::ValuesIn(QuotedPrintableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- decode tables ----

struct TableCase {
    const char* name;
    // The 64 characters in code order; the position of each is the value its table entry must
    // hold.
    std::string_view alphabet;
    TDecoderKind kind;
    // The fill character the decoder must report in FillChar.
    char fillChar;
};

std::ostream& operator<<(std::ostream& os, const TableCase& c) { return os << c.name; }

class DecodeTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(DecodeTables, HoldEveryCharactersPositionAndAbsentElsewhere) {
    const auto& c = GetParam();
    const auto decoder = codertest::MakeDecoder(c.kind);
    // A reference dynamic_cast throws std::bad_cast if the decoder made for this kind is not a
    // TIdDecoder4to3.
    const auto& d = dynamic_cast<const TIdDecoder4to3&>(*decoder);
    EXPECT_EQ(d.FillChar, c.fillChar);
    ASSERT_EQ(c.alphabet.size(), 64u);
    // Every one of the 256 codes is checked: found characters hold their position, and all others
    // hold 255.
    for (int code = 0; code < 256; ++code) {
        const auto at = c.alphabet.find(static_cast<char>(code));
        const int expected = at == std::string_view::npos ? 255 : static_cast<int>(at);
        EXPECT_EQ(d.DecodeTable()[static_cast<std::size_t>(code)], expected) << "code " << code;
    }
}

// The alphabets spelt out, not taken from the coders' own constants.
INSTANTIATE_TEST_SUITE_P(
    Alphabets, DecodeTables,
    ::testing::Values(
        TableCase{"Base64", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", TDecoderKind::MIME,
                  '='},
        TableCase{"UUE", "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_", TDecoderKind::UUE, '~'},
        TableCase{"XXE", "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", TDecoderKind::XXE, '~'}),
    [](const auto& info) { return std::string(info.param.name); });

// 'A' occurs at positions 0 and 3 and the table keeps 3. 0xE9 at position 2 stays absent, as does
// NUL, which the alphabet lacks.
TEST(DecodeTableBuilding, ALaterOccurrenceWinsAndEightBitCodesStayAbsent) {
    TIdDecodeTable table{};
    TIdDecoder4to3::BuildDecodeTable(
        "AB\xE9"
        "A",
        table);
    EXPECT_EQ(table['A'], 3);
    EXPECT_EQ(table['B'], 1);
    EXPECT_EQ(table[0xE9], TIdDecoder4to3::Absent);
    EXPECT_EQ(table[0], TIdDecoder4to3::Absent);
}

TEST(DecodeQuad, GivesTheThreeBytesOfAGroupWhateverItsFillCharacters) {
    TIdDecoderMIME decoder;
    EXPECT_EQ(decoder.DecodeQuad('Q', 'U', 'J', 'D'), (std::array<std::uint8_t, 3>{'A', 'B', 'C'}));
    // '=' reads as 255, so 16<<18 | 16<<12 | 255<<6 | 255 = 0x413FFF gives 'A', 0x3F, 0xFF:
    // DecodeQuad ignores fills, and only the callers cut the group short.
    EXPECT_EQ(decoder.DecodeQuad('Q', 'Q', '=', '='), (std::array<std::uint8_t, 3>{'A', 0x3F, 0xFF}));
}

// ---- calls and destinations ----

TEST(DecodeToStream, AppendsAtTheDestinationsPositionAndKeepsNothingBetweenCalls) {
    TIdDecoderMIME decoder;
    TMemoryStream out("xxxxxxx");
    // The first call writes "AB" over positions 2 and 3 and the second writes "A" at 4. The bytes
    // after it keep their 'x' and the position ends at 5.
    out.SeekTo(2);
    decoder.DecodeToStream("QUI=", out);
    decoder.DecodeToStream("QQ==", out);
    EXPECT_EQ(out.Data(), "xxABAxx");
    EXPECT_EQ(out.Position(), 5);

    TIdDecoderQuotedPrintable qp;
    TMemoryStream text;
    qp.DecodeToStream("abc=\r\n", text);
    // No state is carried between calls: "=4" at the end of a call decodes alone as byte 4, and
    // the next call's "1" stays a literal digit instead of completing "=41".
    qp.DecodeToStream("=4", text);
    qp.DecodeToStream("1\r\n", text);
    EXPECT_EQ(text.Data(),
              "abc\x04"
              "1\r\n");
}

class DecodeSizeError : public ::testing::TestWithParam<std::string> {};

TEST_P(DecodeSizeError, RaisesAndWritesNothingOfThatText) {
    TIdDecoderMIME decoder;
    TMemoryStream out;
    // A good group is written first, to show that the failing call leaves earlier output alone and
    // adds none of its own.
    decoder.DecodeToStream("QUJD", out);
    EXPECT_TRUE(Raises<EIdException>([&] { decoder.DecodeToStream(GetParam(), out); },
                                     "Ungleichm\xE4\xDFige Gr\xF6\xDF"
                                     "e in DecodeToStream."));
    EXPECT_EQ(out.Data(), "ABC");
    // After the exception the same decoder decodes normally again.
    decoder.DecodeToStream("QUJD", out);
    EXPECT_EQ(out.Data(), "ABCABC");
}

// Lengths 3, 5, 1 and 9 are none of them multiples of four; "QUJD " shows that a trailing blank
// counts toward the length.
INSTANTIATE_TEST_SUITE_P(Lengths, DecodeSizeError, ::testing::Values("QUJ", "QUJD ", "Q", "QUJDQUJDQ"));

TEST(DecodeToStream, AShortWriteOfTheFourToThreeRuleRaisesTheStreamWriteError) {
    for (const auto kind : {TDecoderKind::MIME, TDecoderKind::UUE, TDecoderKind::XXE}) {
        const auto decoder = codertest::MakeDecoder(kind);
        // This destination keeps only two bytes, as the quoted-printable case below shows, which
        // is fewer than the three a group writes.
        codertest::TShortWriteStream out(2);
        const char* line = kind == TDecoderKind::MIME ? "QUJD" : kind == TDecoderKind::UUE ? "#0V%T" : "1Eq3o";
        EXPECT_TRUE(Raises<EWriteError>([&] { decoder->DecodeToStream(line, out); }, "Stream-Schreibfehler")) << kind;
    }
}

TEST(DecodeToStream, QuotedPrintableDoesNotCheckWhatTheDestinationTakes) {
    TIdDecoderQuotedPrintable decoder;
    codertest::TShortWriteStream out(2);
    // "abc=3D\r\n" decodes to "abc=\r\n", the destination keeps "ab", and no error is raised.
    EXPECT_NO_THROW(decoder.DecodeToStream("abc=3D\r\n", out));
    EXPECT_EQ(out.Data(), "ab");
}

TEST(DecodeToStream, LongTextsDecodeWhole) {
    // Past the short-line fast path: one write of everything.
    std::string base64;
    for (int i = 0; i < 6666; ++i) base64 += "TU1N";
    // 6666 groups of "TU1N" give 19998 'M's and the padded "TU0=" adds two more: 20000.
    base64 += "TU0=";
    EXPECT_EQ(Decode(TDecoderKind::MIME, base64), std::string(20000, 'M'));

    std::string qp;
    for (int i = 0; i < 5000; ++i) qp += "a=3D";
    // The blank before CR LF is trimmed, so the expected text ends in just "\r\n".
    qp += " \r\n";
    std::string expected;
    for (int i = 0; i < 5000; ++i) expected += "a=";
    EXPECT_EQ(Decode(TDecoderKind::QuotedPrintable, qp), expected + "\r\n");
}

}  // namespace
