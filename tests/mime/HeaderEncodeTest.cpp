/*
 * These tests cover header encoding. EncodeHeaderText turns runs of words that need it into
 * encoded words and folds long output with CRLF plus a tab. Most tests split the result at
 * "\r\n\t" with SplitAt and decode each word alone with DecodeEncodedWords, which checks both the
 * length limit of 75 characters and that no byte or character is cut between words.
 * ShiftJisToIso2022Jp, FormatAddressForHeader and FormatAddressListForHeader are tested case by
 * case. The last group checks how a locale name, or the process locale variables, selects the
 * default charset, encoding and transfer. Its fixture restores the variables after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BytePrinter.h"
#include "mime/IdCoderHeader.h"
#include "mime/JisConverters.h"

namespace {

using namespace std::string_literals;

// Returns the pieces between separators. A text without a separator gives one piece, and a
// trailing separator gives a trailing empty piece. For example, "a\r\n\tb" gives {"a", "b"}.
std::vector<std::string> SplitAt(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (auto p = text.find(separator); p != std::string::npos; p = text.find(separator, start)) {
        parts.push_back(text.substr(start, p - start));
        start = p + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

// ---- EncodeHeaderText ----

struct EncodeCase {
    std::string text;
    bool addressSpecials;
    char encoding;
    TTransfer transfer;
    std::string charset;
    std::string expected;
};

std::ostream& operator<<(std::ostream& os, const EncodeCase& c) {
    return os << Escaped(c.text) << " as " << c.encoding << (c.addressSpecials ? " (name)" : "");
}

class EncodeHeaderTextTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeHeaderTextTest, EncodesRunsOfWordsThatNeedIt) {
    const auto& c = GetParam();
    // With AddressNameSpecials, characters such as parentheses also force encoding. "Jos\xE9
    // (home)" shows the difference between the two settings.
    const TByteSet specials = c.addressSpecials ? AddressNameSpecials : TByteSet();
    EXPECT_EQ(Escaped(EncodeHeaderText(c.text, specials, c.encoding, c.transfer, c.charset)), Escaped(c.expected));
}

constexpr auto Bit8 = TTransfer::bit8;
const std::string Latin1 = "ISO-8859-1";

INSTANTIATE_TEST_SUITE_P(
    Texts, EncodeHeaderTextTest,
    ::testing::Values(EncodeCase{"Ol\xE1 mundo", false, 'Q', Bit8, Latin1, "=?ISO-8859-1?Q?Ol=E1?= mundo"},
                      EncodeCase{"Ol\xE1 Se\xF1or, bom dia", false, 'Q', Bit8, Latin1,
                                 "=?ISO-8859-1?Q?Ol=E1_Se=F1or,?= bom dia"},
                      EncodeCase{"caf\xE9", false, 'B', Bit8, Latin1, "=?ISO-8859-1?B?Y2Fm6Q==?="},
                      EncodeCase{"\xE9\xE9", false, 'B', Bit8, Latin1, "=?ISO-8859-1?B?6ek=?="},
                      EncodeCase{"\xE9\xE9\xE9", false, 'B', Bit8, Latin1, "=?ISO-8859-1?B?6enp?="},
                      EncodeCase{"a=b?c", false, 'Q', Bit8, Latin1, "a=b?c"},
                      EncodeCase{"x\xE9=y", false, 'Q', Bit8, Latin1, "=?ISO-8859-1?Q?x=E9=3Dy?="},
                      EncodeCase{"x\xE9?_y", false, 'Q', Bit8, Latin1, "=?ISO-8859-1?Q?x=E9=3F=5Fy?="},
                      EncodeCase{"caf\xE9", false, '8', Bit8, Latin1, "caf\xE9"},
                      EncodeCase{"caf\xE9", false, 'q', Bit8, Latin1, "=?ISO-8859-1?q?caf=E9?="},
                      EncodeCase{"caf\xE9", false, 'X', Bit8, Latin1, "=?ISO-8859-1?X?Y2Fm6Q==?="},
                      EncodeCase{"  caf\xE9 \t", false, 'Q', Bit8, Latin1, "  =?ISO-8859-1?Q?caf=E9?= \t"},
                      EncodeCase{"\xE9\t\xE9\r\n\xE9", false, 'Q', Bit8, Latin1, "=?ISO-8859-1?Q?=E9=09=E9=0D=0A=E9?="},
                      EncodeCase{"a\x01"
                                 "b c",
                                 false, 'Q', Bit8, "x", "=?x?Q?a=01b?= c"},
                      EncodeCase{"Jos\xE9 (home)", true, 'Q', Bit8, Latin1, "=?ISO-8859-1?Q?Jos=E9_=28home=29?="},
                      EncodeCase{"Jos\xE9 (home)", false, 'Q', Bit8, Latin1, "=?ISO-8859-1?Q?Jos=E9?= (home)"},
                      EncodeCase{"\x93\xFA\x96\x7B", false, 'B', TTransfer::iso2022jp, "ISO-2022-JP",
                                 "=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?="},
                      EncodeCase{"\x93\xFA", false, '8', TTransfer::iso2022jp, "ISO-2022-JP", "\x1B$BF|\x1B(B"},
                      EncodeCase{"\x93\xFA", false, '8', TTransfer::bit7, "ISO-2022-JP", "\x93\xFA"},
                      EncodeCase{"", false, 'Q', Bit8, Latin1, ""}));

std::string Repeated(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

TEST(EncodeHeaderText, QWordsFoldAt75Characters) {
    // Each byte 0xE9 costs 3 characters. The frame "=?ISO-8859-1?Q?" plus "?=" takes 17
    // characters, so 19 bytes make 17 + 57 = 74 characters, and a 20th would make 77. The 40 bytes
    // therefore split into 19 + 19 + 2.
    const auto words = SplitAt(EncodeHeaderText(std::string(40, '\xE9'), {}, 'Q', Bit8, Latin1), "\r\n\t");
    const std::vector<std::string> expected = {
        "=?ISO-8859-1?Q?" + Repeated("=E9", 19) + "?=", "=?ISO-8859-1?Q?" + Repeated("=E9", 19) + "?=",
        "=?ISO-8859-1?Q?=E9=E9?="};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(words[0].size(), 74u);
}

TEST(EncodeHeaderText, BWordsHoldWholeGroupsAndDecodeAlone) {
    // 40 bytes make 14 base64 groups (56 characters), so 17 + 56 = 73. The last group holds one
    // byte, hence "6Q==".
    const std::string one = EncodeHeaderText(std::string(40, '\xE9'), {}, 'B', Bit8, Latin1);
    EXPECT_EQ(one.size(), 73u);
    EXPECT_EQ(one.substr(one.size() - 6), "6Q==?=");

    // A word holds at most 42 bytes, because 14 groups give 73 characters and 15 groups would give
    // 77. The 100 bytes therefore split into 42 + 42 + 16, and 16 bytes take 6 groups, or 17 + 24
    // = 41 characters. Since each word holds whole 3-byte groups, it decodes alone.
    const auto words = SplitAt(EncodeHeaderText(std::string(100, '\xE9'), {}, 'B', Bit8, Latin1), "\r\n\t");
    ASSERT_EQ(words.size(), 3u);
    const std::size_t sizes[] = {73, 73, 41};
    const std::size_t bytes[] = {42, 42, 16};
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].size(), sizes[i]) << words[i];
        EXPECT_EQ(DecodeEncodedWords(words[i]), std::string(bytes[i], '\xE9')) << words[i];
    }
}

// A Japanese text too long for one word: every word switches to the
// double-byte mode it needs and back to ASCII before its end, so that each
// decodes by itself (here with the program's own decoder) to its share.
struct JisCase {
    const char* name;
    std::string sjis;
    char encoding;
};

std::ostream& operator<<(std::ostream& os, const JisCase& c) { return os << c.name << " " << c.encoding; }

class Iso2022JpWordsTest : public ::testing::TestWithParam<JisCase> {};

// Deliberately differs from the original program: each ISO-2022-JP word is cut between characters and ends in ASCII.
TEST_P(Iso2022JpWordsTest, EachWordStandsAlone) {
    const auto& c = GetParam();
    const auto words = SplitAt(EncodeHeaderText(c.sjis, {}, c.encoding, TTransfer::iso2022jp, "ISO-2022-JP"), "\r\n\t");
    ASSERT_GT(words.size(), 1u);
    std::string decoded;
    for (const auto& word : words) {
        EXPECT_LE(word.size(), 75u) << word;
        const std::string prefix = "=?ISO-2022-JP?"s + c.encoding + "?";
        ASSERT_EQ(word.substr(0, prefix.size()), prefix) << word;
        // The word's own bytes, not turned into Shift_JIS.
        const std::string jis = DecodeEncodedWords("=?ISO-8859-1" + word.substr(13));
        const auto lastEscape = jis.rfind('\x1B');
        // The last escape in each word must be the return to ASCII.
        EXPECT_TRUE(lastEscape == std::string::npos || jis.substr(lastEscape, 3) == "\x1B(B") << Escaped(jis);
        // Every word must start either with the double-byte escape or with one of the ASCII
        // letters the inputs contain.
        EXPECT_TRUE(jis.starts_with("\x1B$B") || jis[0] == 'x' || jis[0] == 'a') << Escaped(jis);
        decoded += DecodeEncodedWords(word);
    }
    // The words' Shift_JIS decodings, joined together, must rebuild the input. That fails if a
    // character were cut between two words.
    EXPECT_EQ(Escaped(decoded), Escaped(c.sjis));
}

INSTANTIATE_TEST_SUITE_P(Texts, Iso2022JpWordsTest,
                         ::testing::Values(JisCase{"thirty kanji", Repeated("\x93\xFA", 30), 'B'},
                                           JisCase{"thirty kanji", Repeated("\x93\xFA", 30), 'Q'},
                                           JisCase{"kanji and letters in one word",
                                                   Repeated("\x93\xFA"
                                                            "x",
                                                            20),
                                                   'B'},
                                           JisCase{"kanji and letters in one word",
                                                   Repeated("\x93\xFA"
                                                            "x",
                                                            20),
                                                   'Q'},
                                           JisCase{"letters first", std::string(30, 'a') + Repeated("\x96\x7B", 30),
                                                   'B'}));

// Every byte but #0 in one run: each word, decoded by itself, gives its
// share of the text back.
TEST(EncodeHeaderText, EachWordDecodesToItsShare) {
    std::string text;
    // Bytes 1 to 255 in order give one 255-byte run with no blanks, so the encoder has to fold
    // inside the run.
    for (int i = 1; i < 256; ++i) text += static_cast<char>(i);
    for (char encoding : {'Q', 'B'}) {
        std::string decoded;
        for (const auto& word : SplitAt(EncodeHeaderText(text, {}, encoding, Bit8, Latin1), "\r\n\t")) {
            EXPECT_LE(word.size(), 75u) << word;
            decoded += DecodeEncodedWords(word);
        }
        EXPECT_EQ(Escaped(decoded), Escaped(text)) << encoding;
    }
}

// ---- ShiftJisToIso2022Jp ----

struct SjisCase {
    const char* title;
    std::string sjis;
    std::string jis;
};

std::ostream& operator<<(std::ostream& os, const SjisCase& c) { return os << c.title; }

class ShiftJisToIso2022JpTest : public ::testing::TestWithParam<SjisCase> {};

TEST_P(ShiftJisToIso2022JpTest, ConvertsAndDropsWhatCannotBeConverted) {
    const auto& c = GetParam();
    EXPECT_EQ(Escaped(ShiftJisToIso2022Jp(c.sjis)), Escaped(c.jis));
}

const std::string In = "\x1B$B";
const std::string Out = "\x1B(B";

INSTANTIATE_TEST_SUITE_P(
    Texts, ShiftJisToIso2022JpTest,
    ::testing::Values(SjisCase{"two kanji", "\x93\xFA\x96\x7B", In + "\x46\x7C\x4B\x5C" + Out},
                      SjisCase{"one escape pair per run",
                               "a\x93\xFA\x96\x7B"
                               "b",
                               "a" + In + "\x46\x7C\x4B\x5C" + Out + "b"},
                      SjisCase{"ka with the voiced mark", "\xB6\xDE", In + "\x25\x2C" + Out},
                      SjisCase{"ha with the semi-voiced mark", "\xCA\xDF", In + "\x25\x51" + Out},
                      SjisCase{"ho with the voiced mark", "\xCE\xDE", In + "\x25\x5C" + Out},
                      SjisCase{"u with the voiced mark", "\xB3\xDE", In + "\x25\x74" + Out},
                      SjisCase{"to with the voiced mark", "\xC4\xDE", In + "\x25\x49" + Out},
                      SjisCase{"a has no voiced form", "\xB1\xDE", In + "\x25\x22\x21\x2B" + Out},
                      SjisCase{"u has no semi-voiced form", "\xB3\xDF", In + "\x25\x26\x21\x2C" + Out},
                      SjisCase{"a mark alone", "\xDF", In + "\x21\x2C" + Out},
                      SjisCase{"kana then kanji share the escape", "\xB1\x93\xFA", In + "\x25\x22\x46\x7C" + Out},
                      SjisCase{"lead byte at the end", "a\x93", "a"},
                      SjisCase{"invalid trail bytes",
                               "\x93\x7F\x93\xFD\x93\xFF\x93\x3F"
                               "b",
                               "b"},
                      SjisCase{"bytes that start nothing", "\x80x\xA0y\xFDz", "xyz"},
                      SjisCase{"user-defined lead takes its trail along", "\xF0\x40x\xFC", "x"},
                      SjisCase{"upper rows", "\xE0\x40\xEF\xFC", In + "\x5F\x21\x7E\x7E" + Out},
                      SjisCase{"ASCII stays", "plain text", "plain text"}));

TEST(ShiftJisToIso2022Jp, HalfwidthKanaMapToDistinctFullwidthCodes) {
    const std::pair<unsigned char, std::uint16_t> known[] = {
        {0xA1, 0x2123}, {0xA2, 0x2156}, {0xA4, 0x2122}, {0xA6, 0x2572}, {0xA7, 0x2521},
        {0xB0, 0x213C}, {0xB1, 0x2522}, {0xDD, 0x2573}, {0xDE, 0x212B}, {0xDF, 0x212C},
        {0xA3, 0x2157}, {0xA5, 0x2126}, {0xAF, 0x2543}, {0xC2, 0x2544}, {0xDC, 0x256F}};
    std::set<std::uint16_t> codes;
    std::optional<std::uint16_t> previousKana;
    // Each of the 63 single half-width kana bytes 0xA1–0xDF must become 8 bytes: the 3-byte escape
    // in, one 2-byte code, and the 3-byte escape out.
    for (int b = 0xA1; b <= 0xDF; ++b) {
        const std::string jis = ShiftJisToIso2022Jp(std::string(1, static_cast<char>(b)));
        ASSERT_EQ(jis.size(), 8u) << b;
        // The code is the two bytes right after the escape in, with the high byte first.
        const auto code =
            static_cast<std::uint16_t>(static_cast<unsigned char>(jis[3]) << 8 | static_cast<unsigned char>(jis[4]));
        EXPECT_TRUE(jis[3] == 0x21 || jis[3] == 0x25) << std::hex << b;
        // Inserting into the set fails on a repeat, so no two kana may share a code.
        EXPECT_TRUE(codes.insert(code).second) << "duplicate code for " << std::hex << b;
        // The kana from a (0xB1) to n (0xDD) follow the full-width order.
        if (b >= 0xB1 && b <= 0xDD) {
            if (previousKana) {
                EXPECT_GT(code, *previousKana) << std::hex << b;
            }
            previousKana = code;
        }
    }
    // These spot checks pin exact codes for a sample of bytes, which the ordering checks above do
    // not do.
    for (const auto& [b, code] : known) {
        const std::string jis = ShiftJisToIso2022Jp(std::string(1, static_cast<char>(b)));
        EXPECT_EQ(jis.substr(3, 2), (std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}))
            << std::hex << int{b};
    }
}

// ---- Addresses ----

struct AddressCase {
    std::string name;
    std::string address;
    std::string expected;
};

std::ostream& operator<<(std::ostream& os, const AddressCase& c) { return os << Escaped(c.name) << " / " << c.address; }

class FormatAddressForHeaderTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(FormatAddressForHeaderTest, QuotesOrEncodesTheName) {
    const auto& c = GetParam();
    TIdEMailAddressItem item;
    item.Name = c.name;
    item.Address = c.address;
    // Unlike Text, FormatAddressForHeader always quotes a plain name, even "Ann". A name that
    // needs encoding is encoded with the address specials, and only the word that needs it, as in
    // "Ren\xE9 Lee". An empty name gives the bare address.
    EXPECT_EQ(Escaped(FormatAddressForHeader(item, 'Q', Bit8, Latin1)), Escaped(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Items, FormatAddressForHeaderTest,
                         ::testing::Values(AddressCase{"Smith, John", "js@x", "\"Smith, John\" <js@x>"},
                                           AddressCase{"Ann", "a@x", "\"Ann\" <a@x>"}, AddressCase{"", "a@x", "a@x"},
                                           AddressCase{"Jos\xE9 (home)", "j@x",
                                                       "=?ISO-8859-1?Q?Jos=E9_=28home=29?= <j@x>"},
                                           AddressCase{"a\\b\"c", "x@y", "\"a\\\\b\\\"c\" <x@y>"},
                                           AddressCase{"Ren\xE9 Lee", "r@x", "=?ISO-8859-1?Q?Ren=E9?= Lee <r@x>"},
                                           AddressCase{"Ann", "", "\"Ann\" <>"}));

TEST(FormatAddressListForHeader, JoinsEveryItemWithCommaAndBlank) {
    TIdEMailAddressList list;
    // An empty list gives an empty string.
    EXPECT_EQ(FormatAddressListForHeader(list, 'Q', Bit8, Latin1), "");
    list.AddItem().Address = "a@x";
    EXPECT_EQ(FormatAddressListForHeader(list, 'Q', Bit8, Latin1), "a@x");
    list.AddItem();
    auto& named = list.AddItem();
    named.Name = "B";
    named.Address = "b@x";
    list.AddItem();
    // Empty items are still joined as empty strings, which gives "a@x, , " and a trailing ", ".
    EXPECT_EQ(FormatAddressListForHeader(list, 'Q', Bit8, Latin1), "a@x, , \"B\" <b@x>, ");
}

// ---- Defaults from the locale ----

struct LocaleCase {
    std::string locale;
    std::string charset;
    char encoding;
    TTransfer transfer;
};

std::ostream& operator<<(std::ostream& os, const LocaleCase& c) { return os << '[' << c.locale << ']'; }

class HeaderCharsetForLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(HeaderCharsetForLocaleTest, FollowsTheLanguage) {
    const auto& c = GetParam();
    // All three outputs start with sentinel values, so each case also shows that
    // HeaderCharsetForLocale writes every one of them.
    TTransfer transfer = TTransfer::bit7;
    char encoding = '?';
    std::string charset = "unset";
    HeaderCharsetForLocale(c.locale, transfer, encoding, charset);
    EXPECT_EQ(charset, c.charset);
    EXPECT_EQ(encoding, c.encoding);
    EXPECT_EQ(transfer, c.transfer);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, HeaderCharsetForLocaleTest,
    ::testing::Values(LocaleCase{"zh_CN.UTF-8", "GB2312", 'B', Bit8}, LocaleCase{"zh_CN", "GB2312", 'B', Bit8},
                      LocaleCase{"zh_TW.UTF-8", "Big5", 'B', Bit8}, LocaleCase{"zh_HK", "Big5", 'B', Bit8},
                      LocaleCase{"zh", "Big5", 'B', Bit8}, LocaleCase{"zh_CNX", "Big5", 'B', Bit8},
                      LocaleCase{"ja_JP.UTF-8", "ISO-2022-JP", 'B', TTransfer::iso2022jp},
                      LocaleCase{"ja", "ISO-2022-JP", 'B', TTransfer::iso2022jp},
                      LocaleCase{"ko_KR.EUC-KR", "EUC-KR", 'B', Bit8}, LocaleCase{"ru_RU.CP1251", Latin1, 'Q', Bit8},
                      LocaleCase{"en_US.UTF-8", Latin1, 'Q', Bit8}, LocaleCase{"C", Latin1, 'Q', Bit8},
                      LocaleCase{"POSIX", Latin1, 'Q', Bit8}, LocaleCase{"", Latin1, 'Q', Bit8},
                      LocaleCase{"jam_JM", Latin1, 'Q', Bit8}));

// Sets the three locale variables for one test and puts them back after it.
class ProcessLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stores nullopt for an unset variable, so TearDown can unset it again rather than leave
        // it set to an empty string.
        for (const char* name : Names) {
            const char* value = std::getenv(name);
            FSaved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        // Restoring by index depends on FSaved having been filled in the same order as Names.
        for (std::size_t i = 0; i < std::size(Names); ++i) Set(Names[i], FSaved[i]);
    }
    static void Set(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Sets all three variables, and nullopt unsets one. Each call therefore fully replaces the
    // state left by the previous call.
    static void Locale(std::optional<std::string> all, std::optional<std::string> ctype,
                       std::optional<std::string> lang) {
        Set("LC_ALL", all);
        Set("LC_CTYPE", ctype);
        Set("LANG", lang);
    }
    // Only the charset is returned, which is the one output the precedence test needs.
    static std::string DefaultCharset() {
        TTransfer transfer;
        char encoding;
        std::string charset;
        DefaultHeaderCharset(transfer, encoding, charset);
        return charset;
    }

    static constexpr const char* Names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::vector<std::optional<std::string>> FSaved;
};

TEST_F(ProcessLocaleTest, LcAllThenLcCtypeThenLang) {
    // LC_ALL wins over LC_CTYPE, which wins over LANG. When none of them is set, the default is
    // ISO-8859-1.
    Locale("ja_JP.UTF-8", "ko_KR.UTF-8", "zh_CN.UTF-8");
    EXPECT_EQ(DefaultCharset(), "ISO-2022-JP");
    Locale(std::nullopt, "ko_KR.UTF-8", "zh_CN.UTF-8");
    EXPECT_EQ(DefaultCharset(), "EUC-KR");
    Locale("", "", "zh_CN.UTF-8");
    EXPECT_EQ(DefaultCharset(), "GB2312") << "an empty variable counts as unset";
    Locale(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(DefaultCharset(), Latin1);
}

}  // namespace
