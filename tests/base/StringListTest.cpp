#include <gtest/gtest.h>

#include "ExpectRaises.h"
#include "base/Exceptions.h"
#include "base/LinesStream.h"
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

// The lines stream keeps the same rule however the text is cut into writes:
// a CR at the end of one write and an LF at the start of the next are one break.
std::vector<std::string> WrittenInPieces(std::string_view text, std::size_t cut, std::size_t step) {
    TStringList list;
    TLinesStream stream(list);
    stream.WriteBytes(text.substr(0, cut));
    for (std::size_t at = cut; at < text.size(); at += step) stream.WriteBytes(text.substr(at, step));
    return list.Items();
}

TEST_P(SplitLinesTest, TheLinesStreamBreaksTheSameWhereverTheWritesAreCut) {
    const std::string& text = GetParam().text;
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
        EXPECT_EQ(WrittenInPieces(text, cut, text.size()), GetParam().lines) << "cut at " << cut;
    EXPECT_EQ(WrittenInPieces(text, 0, 1), GetParam().lines) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(Texts, SplitLinesTest,
                         ::testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r\n", {"a"}},
                                           SplitCase{"a\r\n\r\nb", {"a", "", "b"}},
                                           SplitCase{"a\rb\nc\r\nd", {"a", "b", "c", "d"}}, SplitCase{"\n", {""}},
                                           SplitCase{"a\n\rb", {"a", "", "b"}}, SplitCase{"a\r\n\r\n", {"a", ""}},
                                           SplitCase{"ab\r\rcd\r\n\nef", {"ab", "", "cd", "", "ef"}},
                                           SplitCase{"a\rb\rc\nd\re", {"a", "b", "c", "d", "e"}},
                                           SplitCase{"a\r\rb\n\nc\r", {"a", "", "b", "", "c"}}));

TEST(LinesStream, AZeroByteEndsTheTextAndEveryByteCountsAsWritten) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {std::string("ab\0cd\r\nef", 10), {"ab"}},
        {std::string("ab\r\n\0\r\ncd", 10), {"ab"}},
        {std::string("ab\r\0\ncd", 8), {"ab"}},
        {std::string("\0ab", 3), {}},
    };
    for (const auto& [text, lines] : cases) {
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            TStringList list;
            TLinesStream stream(list);
            EXPECT_EQ(stream.Write(text.data(), cut), cut);
            EXPECT_EQ(stream.Write(text.data() + cut, text.size() - cut), text.size() - cut);
            EXPECT_EQ(list.Items(), lines) << ::testing::PrintToString(text) << " cut at " << cut;
        }
    }
}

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
