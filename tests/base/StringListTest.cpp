#include <gtest/gtest.h>

#include "ExpectRaises.h"
#include "base/Exceptions.h"
#include "base/Strings.h"

namespace {

std::vector<std::string> Split(std::string_view text) {
    TStringList list;
    list.SplitLines(text);
    return list.Items();
}

struct SplitCase {
    std::string text;
    std::vector<std::string> lines;
};

std::ostream& operator<<(std::ostream& os, const SplitCase& c) { return os << ::testing::PrintToString(c.text); }

class SplitLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, BreaksAtCrLfOrCrLf) { EXPECT_EQ(Split(GetParam().text), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(Texts, SplitLinesTest,
                         ::testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r\n", {"a"}},
                                           SplitCase{"a\r\n\r\nb", {"a", "", "b"}},
                                           SplitCase{"a\rb\nc\r\nd", {"a", "b", "c", "d"}}, SplitCase{"\n", {""}},
                                           SplitCase{"a\n\rb", {"a", "", "b"}}, SplitCase{"a\r\n\r\n", {"a", ""}},
                                           SplitCase{"a\rb\rc\nd\re", {"a", "b", "c", "d", "e"}},
                                           SplitCase{"a\r\rb\n\nc\r", {"a", "", "b", "", "c"}}));

TEST(StringList, JoinPutsCrLfAfterEveryLine) {
    TStringList list;
    EXPECT_EQ(list.JoinLines(), "");
    list.AppendLine("a");
    list.AppendLine("");
    list.AppendLine("b");
    EXPECT_EQ(list.JoinLines(), "a\r\n\r\nb\r\n");
}

TEST(StringList, IndexOutsideRaisesWithTheIndex) {
    TStringList list;
    list.AppendLine("x");
    EXPECT_TRUE(Raises<EStringListError>([&] { (void)list.LineAt(1); },
                                         "Listenindex \xFC"
                                         "berschreitet das Maximum (1)"));
    EXPECT_THROW(list.Delete(-1), EStringListError);
    EXPECT_THROW(list.Insert(2, "y"), EStringListError);
}

TEST(StringList, JoinWithCommasQuotesWhereNeeded) {
    TStringList list;
    for (const char* item : {"plain", "two words", "a,b", "say \"hi\""}) list.AppendLine(item);
    EXPECT_EQ(list.JoinWithCommas(), "plain,\"two words\",\"a,b\",\"say \"\"hi\"\"\"");
}

TEST(StringList, IndexOfIgnoresCyrillicCase) {
    TStringList list;
    list.AppendLine("MIME");
    list.AppendLine("\xEF\xF0\xE8\xE2\xE5\xF2");  // "привет"
    EXPECT_EQ(list.IndexOf("mime"), 0);
    EXPECT_EQ(list.IndexOf("\xCF\xD0\xC8\xC2\xC5\xD2"), 1);  // "ПРИВЕТ"
    EXPECT_EQ(list.IndexOf("none"), -1);
}

}  // namespace
