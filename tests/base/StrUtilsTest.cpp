/*
 * Checks the string helpers: integer parsing, trimming of blanks and controls, case mapping,
 * splitting paths, searching and cutting tokens, and filling fixed format texts. The integer table
 * is parameterised, and each case drives both parsers. They must agree on the value of a valid
 * text, the defaulting one must fall back on an invalid one, and the strict one must raise
 * EConvertError whose message quotes the text.
 */
#include <gtest/gtest.h>

#include "ExpectRaises.h"
#include "base/Exceptions.h"
#include "base/FixedTexts.h"
#include "base/StrUtils.h"

namespace {

// value is only compared when valid is true.
struct IntCase {
    const char* text;
    bool valid;
    std::int32_t value;
};

// Printing just the text makes a failing parameter show its input.
std::ostream& operator<<(std::ostream& os, const IntCase& c) { return os << '"' << c.text << '"'; }

class IntReadingTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntReadingTest, FollowsTheClassLibraryRules) {
    const auto& c = GetParam();
    // -77 is the value of no valid case, so a wrongly taken default cannot pass.
    EXPECT_EQ(ParseIntOrDefault(c.text, -77), c.valid ? c.value : -77) << c.text;
    if (c.valid) {
        EXPECT_EQ(ParseIntStrict(c.text), c.value);
    } else {
        // Raises compares the message too, so the text must appear between single quotes.
        EXPECT_TRUE(Raises<EConvertError>([&] { ParseIntStrict(c.text); },
                                          std::string("'") + c.text + "' ist kein g\xFCltiger Integerwert"));
    }
}

// Leading spaces are allowed but a leading tab or trailing space is not. "$", "x" and "0x" mark
// hex and a sign may come before "$". Hex digits ignore case: "0xAbC" is 10*256 + 11*16 + 12 =
// 2748. Decimal stops at the int32 range, while "$FFFFFFFF" wraps to -1.
INSTANTIATE_TEST_SUITE_P(Texts, IntReadingTest,
                         ::testing::Values(IntCase{"0", true, 0}, IntCase{"250", true, 250}, IntCase{"  42", true, 42},
                                           IntCase{"-17", true, -17}, IntCase{"+5", true, 5}, IntCase{"$1F", true, 31},
                                           IntCase{"x10", true, 16}, IntCase{"0x10", true, 16},
                                           IntCase{"-$10", true, -16}, IntCase{"2147483647", true, 2147483647},
                                           IntCase{"-2147483648", true, INT32_MIN}, IntCase{"$FFFFFFFF", true, -1},
                                           IntCase{"2147483648", false, 0}, IntCase{"", false, 0},
                                           IntCase{" ", false, 0}, IntCase{"-", false, 0}, IntCase{"$", false, 0},
                                           IntCase{"12 ", false, 0}, IntCase{"1 2", false, 0}, IntCase{"+OK", false, 0},
                                           IntCase{"\t5", false, 0}, IntCase{"5x", false, 0},
                                           IntCase{"99999999999", false, 0}, IntCase{"$ff", true, 255},
                                           IntCase{"0xAbC", true, 2748}, IntCase{"1a", false, 0},
                                           IntCase{"$1G", false, 0}, IntCase{"7\xB3", false, 0}));

TEST(Trim, RemovesEveryControlAndBlankAtTheEnds) {
    EXPECT_EQ(TrimBlanks(std::string("\x01\t a b \r\n\x1f", 9)), "a b");
    EXPECT_EQ(TrimBlanksLeft("  a "), "a ");
    EXPECT_EQ(TrimBlanksRight("  a \t"), "  a");
    EXPECT_EQ(TrimBlanks("\xA0x\xA0"), "\xA0x\xA0");  // a high byte is no blank
    EXPECT_EQ(TrimBlanks("   "), "");
}

TEST(CaseRules, AsciiUpperCaseChangesOnlyAtoZ) {
    // Only z changes; the high bytes stay as they are.
    EXPECT_EQ(AsciiUpperCase("from: \xE0\xFF\xB8z"), "FROM: \xE0\xFF\xB8Z");
}

TEST(CaseRules, LocaleComparisonFoldsLatinAndCyrillic) {
    EXPECT_TRUE(LocaleSameTextIgnoreCase("+ok", "+OK"));
    EXPECT_TRUE(LocaleSameTextIgnoreCase("\xE0\xFF\xB8", "\xC0\xDF\xA8"));  // "аяё" / "АЯЁ"
    // No trimming is done before comparing, so a trailing blank makes the texts differ.
    EXPECT_FALSE(LocaleSameTextIgnoreCase("+OK", "+OK "));
    EXPECT_FALSE(LocaleSameTextIgnoreCase("\xE0", "\xE1"));
    EXPECT_EQ(LocaleUpperCase("boundary\xE6"), "BOUNDARY\xC6");
}

TEST(Paths, NameAndFolderSplitAtEverySeparator) {
    EXPECT_EQ(NameOfPath("/home/u/file.txt"), "file.txt");
    EXPECT_EQ(NameOfPath("C:\\dir\\a.bin"), "a.bin");
    // A colon inside a name is kept; only slash and backslash split.
    EXPECT_EQ(NameOfPath("/shots/at 10:30.png"), "at 10:30.png");
    EXPECT_EQ(NameOfPath("plain"), "plain");
    // A path ending in a separator has an empty name.
    EXPECT_EQ(NameOfPath("dir/"), "");
    // The folder keeps its trailing separator, so folder plus name gives back the path.
    EXPECT_EQ(DirectoryOfPath("/home/u/file.txt"), "/home/u/");
    EXPECT_EQ(DirectoryOfPath("plain"), "");
}

TEST(Text, PosAndCutToken) {
    // Positions count from 1: ':' is at index 7, so 8 comes back. 0 means not found, also for an
    // empty pattern.
    EXPECT_EQ(TextPos(":", "Subject: x"), 8u);
    EXPECT_EQ(TextPos("zz", "abc"), 0u);
    EXPECT_EQ(TextPos("", "abc"), 0u);
    std::string rest = "one\r\ntwo";
    // The text before the separator is returned and cut from rest together with the separator.
    // Without a separator, all of rest is returned and rest becomes empty.
    EXPECT_EQ(CutToken(rest, "\r\n"), "one");
    EXPECT_EQ(rest, "two");
    EXPECT_EQ(CutToken(rest, "\r\n"), "two");
    EXPECT_EQ(rest, "");
}

TEST(FormatFixedText, FillsPlacesInOrder) {
    // Each place, %d as much as %s, takes the next string in order.
    EXPECT_EQ(FormatFixed("Socket-Fehler # %d\r\n%s", {"111", "Connection refused"}),
              "Socket-Fehler # 111\r\nConnection refused");
    // With no arguments, a lone percent sign is kept as it is.
    EXPECT_EQ(FormatFixed("100%", {}), "100%");
}

}  // namespace
