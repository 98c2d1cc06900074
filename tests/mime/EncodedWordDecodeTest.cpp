/*
 * These tests cover DecodeEncodedWords, which expands Q and B encoded words in ISO-8859-1 and
 * Windows charsets and leaves words in other charsets as they are. ISO-2022-JP words come back as
 * Shift_JIS through Iso2022JpToShiftJis. Bad hex digits in Q text raise EConvertError with its
 * German message. The Shift_JIS and ISO-2022-JP converters are checked case by case and by a round
 * trip over every double-byte pair. The lookup helpers FindFrom and Base64CharIndex are tested
 * last.
 */
#include <gtest/gtest.h>

#include <string>

#include "BytePrinter.h"
#include "ExpectRaises.h"
#include "base/CharScan.h"
#include "base/Exceptions.h"
#include "mime/IdCoderHeader.h"
#include "mime/JisConverters.h"

namespace {

using namespace std::string_literals;

struct DecodeCase {
    std::string value;
    std::string expected;
};

// Escaped prints non-printable bytes readably, both in parameter output and in failure messages.
std::ostream& operator<<(std::ostream& os, const DecodeCase& c) { return os << Escaped(c.value); }

class DecodeEncodedWordsTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeEncodedWordsTest, DecodesIsoAndWindowsWords) {
    const auto& c = GetParam();
    EXPECT_EQ(Escaped(DecodeEncodedWords(c.value)), Escaped(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Values, DecodeEncodedWordsTest,
    ::testing::Values(DecodeCase{"=?iso-8859-1?q?a=FCb_c?=",
                                 "a\xFC"
                                 "b c"},
                      DecodeCase{"=?windows-1251?B?QUJD?=", "ABC"}, DecodeCase{"=?ISO-8859-1?B?QUJDRA?=", "ABCD"},
                      DecodeCase{"=?ISO-8859-1?B?QUJDRA==?=", "ABCD"}, DecodeCase{"=?ISO-8859-1?B?QUJDREU?=", "ABCDE"},
                      DecodeCase{"=?ISO-8859-1?B?QUJDR?=", "ABC"},
                      DecodeCase{"=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=", "a b"},
                      DecodeCase{"=?UTF-8?B?QUJD?=", "=?UTF-8?B?QUJD?="},
                      DecodeCase{"=?KOI8-R?Q?x?=", "=?KOI8-R?Q?x?="}, DecodeCase{"=?ISO-8859-1?X?QUJD?=", "ABC"},
                      DecodeCase{"=?ISO-8859-1??QUJD?=", "ABC"}, DecodeCase{"=?ISO-8859-1?Q?\?=", ""},
                      DecodeCase{"=?ISO-8859-1?B?\?=", ""}, DecodeCase{"=?ISO-8859-1?Q?x=4?=", "x=4"},
                      DecodeCase{"=?ISO-8859-1?Q?=3d?=", "="}, DecodeCase{"=?ISO-8859-1?Q?=e9?=", "\xE9"},
                      DecodeCase{"=?WINDOWS-1252?Q?x?= =?ISO-8859-1?Q?y?=", "x y"},
                      DecodeCase{"=?ISO-8859-1?Q?x?= =?WINDOWS-1251?B?abc", "x =?WINDOWS-1251?B?abc"},
                      DecodeCase{"=?WINDOWS-1252?Q?x?= =?ISO-8859-1?Q?broken", "x =?ISO-8859-1?Q?broken"},
                      DecodeCase{"Re: =?ISO-8859-1?Q?Gr=FC=DFe?= aus Berlin",
                                 "Re: Gr\xFC\xDF"
                                 "e aus Berlin"},
                      DecodeCase{"plain\0text\0"s, "plaintext"}, DecodeCase{"no words at all", "no words at all"},
                      // A decoded text is searched again from its second character on.
                      DecodeCase{"=?ISO-8859-1?Q?x=3D=3FISO-8859-1=3FQ=3Fy=3F=3D?=", "xy"},
                      DecodeCase{"=?ISO-8859-1?Q?=3D=3FISO-8859-1=3FQ=3Fy=3F=3D?=", "=?ISO-8859-1?Q?y?="},
                      DecodeCase{"=?ISO-2022-JP?B?GyRCMCEbKEI=?=", "\x88\x9F"},
                      DecodeCase{"=?iso-2022-jp?q?=1B$B0!=1B(B?=", "\x88\x9F"}));

TEST(DecodeEncodedWords, BadHexInQTextRaisesTheIntegerError) {
    for (const auto& [value, shown] :
         {std::pair{"=?ISO-8859-1?Q?=ZZ?=", "$ZZ"}, std::pair{"=?ISO-8859-1?Q?a=G1?=", "$G1"},
          std::pair{"ok =?windows-1251?q?= 1?=", "$ 1"}}) {
        EXPECT_TRUE(Raises<EConvertError>([&] { DecodeEncodedWords(value); },
                                          "'"s + shown + "' ist kein g\xFCltiger Integerwert"));
    }
}

struct JisCase {
    const char* title;
    std::string jis;
    std::string sjis;
};

std::ostream& operator<<(std::ostream& os, const JisCase& c) { return os << c.title; }

class Iso2022JpToShiftJisTest : public ::testing::TestWithParam<JisCase> {};

TEST_P(Iso2022JpToShiftJisTest, ConvertsDoubleByteRuns) {
    const auto& c = GetParam();
    EXPECT_EQ(Escaped(Iso2022JpToShiftJis(c.jis)), Escaped(c.sjis));
}

// ESC (J keeps the double-byte mode, while ESC (B leaves it. An ESC at the very end is dropped,
// and an ESC followed by only one character keeps that character. A lone last byte in double-byte
// mode is dropped, and a blank is paired like any other byte.
INSTANTIATE_TEST_SUITE_P(Texts, Iso2022JpToShiftJisTest,
                         ::testing::Values(JisCase{"one kanji", "\x1B$B\x30\x21\x1B(B", "\x88\x9F"},
                                           JisCase{"plain text stays", "abc def", "abc def"},
                                           JisCase{"(J keeps double-byte mode", "\x1B$B\x30\x21\x1B(J\x30\x21\x1B(Bz",
                                                   "\x88\x9F\x88\x9Fz"},
                                           JisCase{"ESC at the end is dropped", "ab\x1B", "ab"},
                                           JisCase{"ESC with one character", "ab\x1B(", "ab("},
                                           JisCase{"odd last byte is dropped", "\x1B$B\x30\x21\x30", "\x88\x9F"},
                                           JisCase{"odd row, low cell", "\x1B$B\x21\x21", "\x81\x40"},
                                           JisCase{"odd row, high cell", "\x1B$B\x21\x60", "\x81\x80"},
                                           JisCase{"upper rows", "\x1B$B\x5F\x21", "\xE0\x40"},
                                           JisCase{"last code", "\x1B$B\x7E\x7E", "\xEF\xFC"},
                                           JisCase{"blanks pair like any byte", "\x1B$B\x30 ", "\x88\x9E"}));

TEST(Iso2022Jp, EveryShiftJisPairSurvivesTheRoundTrip) {
    // The loop covers the Shift_JIS lead bytes 0x81–0x9F and 0xE0–0xEF, and every trail byte from
    // 0x40 to 0xFC except 0x7F. That makes 47 × 188 = 8836 pairs.
    for (int lead = 0x81; lead <= 0xEF; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const std::string sjis{static_cast<char>(lead), static_cast<char>(trail)};
            // ASSERT stops at the first failing pair instead of reporting thousands of failures.
            ASSERT_EQ(Escaped(Iso2022JpToShiftJis(ShiftJisToIso2022Jp(sjis))), Escaped(sjis));
        }
    }
}

TEST(HeaderCoderHelpers, FindFromAndBase64CharIndex) {
    // FindFrom returns the 1-based position of the needle at or after a 1-based start, and 0 if
    // there is none. In "a?=b?=", starting at 4 finds the second "?=" at 5, and start 6 or 7
    // leaves no room for a match.
    EXPECT_EQ(FindFrom("?=", "a?=b?=", 4, false), 5u);
    EXPECT_EQ(FindFrom("?=", "a?=b?=", 6, false), 0u);
    EXPECT_EQ(FindFrom("?=", "a?=b?=", 7, false), 0u);
    EXPECT_EQ(FindFrom("?=", "a?=b?=", 0, false), 2u);
    EXPECT_EQ(FindFrom("b", "ABC", 1, false), 0u);
    // The last argument ignores letter case, so "b" is found at position 2 in "ABC" only when it
    // is true.
    EXPECT_EQ(FindFrom("b", "ABC", 1, true), 2u);
    EXPECT_EQ(FindFrom("\xE6", "x\xC6", 1, true), 2u) << "locale upper case";
    // Base64CharIndex maps the alphabet A–Z, a–z, 0–9, '+', '/' to 0–63. Padding and any other
    // byte also give 0.
    EXPECT_EQ(Base64CharIndex('A'), 0);
    EXPECT_EQ(Base64CharIndex('a'), 26);
    EXPECT_EQ(Base64CharIndex('9'), 61);
    EXPECT_EQ(Base64CharIndex('/'), 63);
    EXPECT_EQ(Base64CharIndex('='), 0);
    EXPECT_EQ(Base64CharIndex('\xFF'), 0);
}

}  // namespace
