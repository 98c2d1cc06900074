/*
 * Tests the code page conversion between byte strings and UTF-16: all 256 bytes must round trip,
 * known letters must map both ways, and characters outside the page must become question marks.
 */
#include <gtest/gtest.h>

#include "base/Cp1251.h"

namespace {

TEST(Cp1251, EveryByteRoundTripsThroughUnicode) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(all)), all);
}

TEST(Cp1251, KnownLettersMapBothWays) {
    EXPECT_EQ(AnsiToUnicode("\xCF\xF0\xE8\xE2\xE5\xF2"), u"Привет");
    EXPECT_EQ(AnsiToUnicode("\xA8\xB8\xB9\x88"), u"Ёё№€");
    EXPECT_EQ(UnicodeToAnsi(u"Тест!"), "\xD2\xE5\xF1\xF2!");
    // The stored letters of the fixed German texts.
    EXPECT_EQ(AnsiToUnicode("Zeilenl\xE4nge \xFC"), u"Zeilenlдnge ь");
}

TEST(Cp1251, UnmappableCharactersBecomeQuestionMarks) {
    // Three characters outside the page, one of them a surrogate pair, give exactly three question
    // marks.
    EXPECT_EQ(UnicodeToAnsi(u"a\u00E4\u4E2D\U0001F600b"), "a???b");
}

}  // namespace
