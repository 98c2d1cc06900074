/*
 * Checks the line list and its lines stream: splitting text at CR, LF or CR LF, joining, index
 * errors, comma joining and case-blind lookup. The edit, copy and move tests run each change on a
 * TStringList and on a plain vector of strings side by side, then compare them through SameLines.
 * Text makes the line contents, and ListOf turns a vector into a list. The lines stream tests
 * write text in pieces through TLinesStream into a list and read back its Items.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ExpectRaises.h"
#include "base/Exceptions.h"
#include "base/LinesStream.h"
#include "base/Strings.h"

namespace {

// Splitting into a fresh list and taking its Items lets every case compare against a plain vector
// of strings.
std::vector<std::string> Split(std::string_view text) {
    TStringList list;
    list.SplitLines(text);
    return list.Items();
}

// A text and the exact lines it must split into; an empty vector means the text yields no line at
// all.
struct SplitCase {
    std::string text;
    std::vector<std::string> lines;
};

// Only the text is printed, escaped by PrintToString, so a failing case shows its CR and LF bytes
// instead of breaking the output.
std::ostream& operator<<(std::ostream& os, const SplitCase& c) { return os << ::testing::PrintToString(c.text); }

class SplitLinesTest : public ::testing::TestWithParam<SplitCase> {};

// For example "a\r\n\r\nb" gives "a", "", "b": each CR LF pair is one break, and the empty line
// lies between the two pairs.
TEST_P(SplitLinesTest, BreaksAtCrLfOrCrLf) { EXPECT_EQ(Split(GetParam().text), GetParam().lines); }

// The lines stream keeps the same rule however the text is cut into writes:
// a CR at the end of one write and an LF at the start of the next are one break.
std::vector<std::string> WrittenInPieces(std::string_view text, std::size_t cut, std::size_t step) {
    // The first write is text[0, cut), then the rest in pieces of step bytes. With cut 2 on
    // "a\r\nb" the writes are "a\r" and "\nb", so the CR and LF of one break arrive in different
    // writes.
    TStringList list;
    TLinesStream stream(list);
    stream.WriteBytes(text.substr(0, cut));
    // substr clamps at the end, so the last piece holds only what remains of the text.
    for (std::size_t at = cut; at < text.size(); at += step) stream.WriteBytes(text.substr(at, step));
    return list.Items();
}

// Every cut from 0 to the full size is tried, with empty writes at either end, so each break pair
// is split across two writes once.
TEST_P(SplitLinesTest, TheLinesStreamBreaksTheSameWhereverTheWritesAreCut) {
    const std::string& text = GetParam().text;
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
        EXPECT_EQ(WrittenInPieces(text, cut, text.size()), GetParam().lines) << "cut at " << cut;
    EXPECT_EQ(WrittenInPieces(text, 0, 1), GetParam().lines) << "byte by byte";
}

// "a\n\rb" gives three lines because an LF followed by a CR is two breaks. "a\r\n\r\n" gives "a"
// and "", with no extra empty line after a final break, and "" gives no lines at all.
INSTANTIATE_TEST_SUITE_P(Texts, SplitLinesTest,
                         ::testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r\n", {"a"}},
                                           SplitCase{"a\r\n\r\nb", {"a", "", "b"}},
                                           SplitCase{"a\rb\nc\r\nd", {"a", "b", "c", "d"}}, SplitCase{"\n", {""}},
                                           SplitCase{"a\n\rb", {"a", "", "b"}}, SplitCase{"a\r\n\r\n", {"a", ""}},
                                           SplitCase{"ab\r\rcd\r\n\nef", {"ab", "", "cd", "", "ef"}},
                                           SplitCase{"a\rb\rc\nd\re", {"a", "b", "c", "d", "e"}},
                                           SplitCase{"a\r\rb\n\nc\r", {"a", "", "b", "", "c"}}));

// Each text goes in as two writes, cut at every position. Each write must report every byte it was
// given as written, even those after the zero byte, while the list keeps only the lines before it.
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
            // The count is checked per write, including writes of zero bytes and writes that lie
            // wholly after the zero.
            EXPECT_EQ(stream.Write(text.data(), cut), cut);
            EXPECT_EQ(stream.Write(text.data() + cut, text.size() - cut), text.size() - cut);
            EXPECT_EQ(list.Items(), lines) << ::testing::PrintToString(text) << " cut at " << cut;
        }
    }
}

// An empty list joins to an empty string. Any other list gets CR LF after each line, the last and
// the empty ones included.
TEST(StringList, JoinPutsCrLfAfterEveryLine) {
    TStringList list;
    EXPECT_EQ(list.JoinLines(), "");
    list.AppendLine("a");
    list.AppendLine("");
    list.AppendLine("b");
    EXPECT_EQ(list.JoinLines(), "a\r\n\r\nb\r\n");
}

// The message names the index that was asked for. Insert accepts positions up to the line count (1
// here), so 2 is outside, and Delete(-1) is refused as well.
TEST(StringList, IndexOutsideRaisesWithTheIndex) {
    TStringList list;
    list.AppendLine("x");
    // The literal is split after \xFC because a hex escape would otherwise swallow the following
    // letters as hex digits.
    EXPECT_TRUE(Raises<EStringListError>([&] { (void)list.LineAt(1); },
                                         "Listenindex \xFC"
                                         "berschreitet das Maximum (1)"));
    EXPECT_THROW(list.Delete(-1), EStringListError);
    EXPECT_THROW(list.Insert(2, "y"), EStringListError);
}

// Items holding a space, a comma or a quote are wrapped in quotes, with inner quotes doubled: say
// "hi" becomes "say ""hi""". The other items stay bare.
TEST(StringList, JoinWithCommasQuotesWhereNeeded) {
    TStringList list;
    for (const char* item : {"plain", "two words", "a,b", "say \"hi\""}) list.AppendLine(item);
    EXPECT_EQ(list.JoinWithCommas(), "plain,\"two words\",\"a,b\",\"say \"\"hi\"\"\"");
}

// The lookup is case-blind for the single-byte Cyrillic letters here as well as for ASCII, and it
// gives -1 when nothing matches.
TEST(StringList, IndexOfIgnoresCyrillicCase) {
    TStringList list;
    list.AppendLine("MIME");
    list.AppendLine("\xEF\xF0\xE8\xE2\xE5\xF2");  // "привет"
    EXPECT_EQ(list.IndexOf("mime"), 0);
    EXPECT_EQ(list.IndexOf("\xCF\xD0\xC8\xC2\xC5\xD2"), 1);  // "ПРИВЕТ"
    EXPECT_EQ(list.IndexOf("none"), -1);
}

// ---- Edits of lines kept back to back ----

// Blocks of 64 KiB and more are mapped and grow by remapping, smaller ones
// live on the heap: the sizes below put lists on both sides of that switch.
constexpr std::size_t KiB = 1024;

using Model = std::vector<std::string>;

// Printable bytes that differ from line to line and along each line, so a
// line that lost, gained or swapped bytes with its neighbour shows.
std::string Text(std::size_t length, unsigned tag) {
    // Byte k is '0' plus (tag*7 + k) mod 75, so it stays between '0' and 'z'. Tag 1 starts at '7'
    // and tag 2 at '>', so lines with neighbouring tags already differ at their first byte.
    std::string text(length, ' ');
    for (std::size_t k = 0; k < length; ++k) text[k] = static_cast<char>('0' + (tag * 7 + k) % 75);
    return text;
}

// Appends the model's lines in order. It seeds lists and also builds the list arguments handed to
// InsertLines.
TStringList ListOf(const Model& model) {
    TStringList list;
    for (const auto& line : model) list.AppendLine(line);
    return list;
}

// Every line read both ways, checked and by iteration; a difference is told by
// position, not by printing lines of 100 KiB.
::testing::AssertionResult SameLines(const TStrings& list, const Model& model) {
    // The line count and IsEmpty are checked together, so a list that disagrees with itself about
    // being empty fails before any line is read.
    if (list.LineCount() != static_cast<int>(model.size()) || list.IsEmpty() != model.empty())
        return ::testing::AssertionFailure() << list.LineCount() << " lines, expected " << model.size();
    for (std::size_t i = 0; i < model.size(); ++i) {
        const std::string_view line = list.LineAt(static_cast<int>(i));
        if (line == model[i]) continue;
        // mismatch over both full ranges gives the first differing byte, or the shorter length
        // when one line is a prefix of the other.
        const auto at = std::mismatch(line.begin(), line.end(), model[i].begin(), model[i].end());
        return ::testing::AssertionFailure()
               << "line " << i << " is " << line.size() << " bytes, expected " << model[i].size()
               << ", first difference at byte " << (at.first - line.begin());
    }
    // The second pass goes through the list's own iterator. i is increased inside the comparison,
    // so the message reports i - 1, the line that differed.
    std::size_t i = 0;
    for (std::string_view line : list)
        if (line != model[i++]) return ::testing::AssertionFailure() << "iteration differs at line " << i - 1;
    return ::testing::AssertionSuccess();
}

// A random walk of every middle edit, the same list and a vector of strings
// side by side. The lines are mostly short with some of 30 to 100 KiB, and
// now and then thousands of lines come at once, so that the text and the
// line ends each cross to the mapping and (after a Clear) back again.
TEST(StringListEdits, EveryEditLeavesTheLinesAVectorOfStringsWouldHold) {
    // A fixed seed makes the walk repeat exactly, so a failing step can be replayed.
    std::mt19937 random(20261217);
    const auto pick = [&random](std::size_t count) { return static_cast<std::size_t>(random() % count); };
    // Repeated entries weight the draw: 80 bytes comes up three times in twelve. The 100 KiB entry
    // alone crosses the 64 KiB mapping switch.
    const std::size_t lengths[] = {0, 1, 3, 15, 15, 80, 80, 80, 700, 4 * KiB, 30 * KiB, 100 * KiB};
    unsigned tag = 0;
    const auto someText = [&] { return Text(lengths[pick(std::size(lengths))], ++tag); };

    TStringList list;
    Model model;
    std::size_t bytes = 0;  // in the model, to keep the walk within a few MB
    for (int step = 0; step < 800; ++step) {
        const std::size_t count = model.size();
        // The mapping of op to edit: 0 to 3 SetLine (0 empties the line), 4 to 6 Insert, 7 and 8
        // Delete, 9 and 10 DeleteLines, 11 to 13 InsertLines, 14 to 16 AppendLine, 17 and 18
        // AppendToLastLine, and 19 Clear.
        std::size_t op = pick(20);
        if (bytes > 1024 * KiB || count > 20000) op = 9;  // cut it down again
        if (op == 19 && pick(4) != 0) op = 16;            // an empty list now and then, not too often
        // SetLine and Delete need a line below count to aim at, and an empty list has none, so
        // those ops become an append.
        if (count == 0 && op < 9) op = 16;                // nothing to set or delete: append
        std::string what;
        if (op < 4) {
            const std::size_t i = pick(count);
            std::string text = op == 0 ? std::string() : someText();
            what = "SetLine(" + std::to_string(i) + ", " + std::to_string(text.size()) + " bytes)";
            list.SetLine(static_cast<int>(i), text);
            model[i] = std::move(text);
        } else if (op < 7) {
            const std::size_t i = pick(count + 1);
            std::string text = someText();
            what = "Insert(" + std::to_string(i) + ", " + std::to_string(text.size()) + " bytes)";
            list.Insert(static_cast<int>(i), text);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(i), std::move(text));
        } else if (op < 9) {
            const std::size_t i = pick(count);
            what = "Delete(" + std::to_string(i) + ")";
            list.Delete(static_cast<int>(i));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (op < 11) {
            // On an empty list both forms give DeleteLines(0, 0), so deleting nothing from nothing
            // is covered too. Op 9 removes half of what follows i, rounded up: with 10 lines and i
            // = 4 it removes 3.
            const std::size_t i = count == 0 ? 0 : pick(count);
            const std::size_t n = op == 9 ? (count - i + 1) / 2 : pick(count - i + 1);
            what = "DeleteLines(" + std::to_string(i) + ", " + std::to_string(n) + ")";
            list.DeleteLines(static_cast<int>(i), static_cast<int>(n));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(i),
                        model.begin() + static_cast<std::ptrdiff_t>(i + n));
        } else if (op < 14) {
            const std::size_t i = pick(count + 1);
            // Op 13 inserts 5000 lines of at most 19 bytes, so the line ends grow by thousands at
            // once while the text grows little.
            Model more(op == 13 ? 5000 : pick(5));
            for (auto& line : more) line = op == 13 ? Text(pick(20), ++tag) : someText();
            what = "InsertLines(" + std::to_string(i) + ", " + std::to_string(more.size()) + " lines)";
            list.InsertLines(static_cast<int>(i), ListOf(more));
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(i), more.begin(), more.end());
        } else if (op < 17) {
            std::string text = someText();
            what = "AppendLine(" + std::to_string(text.size()) + " bytes)";
            list.AppendLine(text);
            model.push_back(std::move(text));
        } else if (op < 19) {
            std::string text = someText();
            what = "AppendToLastLine(" + std::to_string(text.size()) + " bytes)";
            list.AppendToLastLine(text);
            // AppendToLastLine on an empty list must leave one line holding the text, so the model
            // first adds an empty line to append to.
            if (model.empty()) model.emplace_back();
            model.back() += text;
        } else {
            what = "Clear()";
            list.Clear();
            model.clear();
        }
        // The byte total is recomputed from the model after each step, ready for the size limit
        // checked at the next step.
        bytes = 0;
        for (const auto& line : model) bytes += line.size();
        ASSERT_TRUE(SameLines(list, model)) << "after step " << step << ": " << what;
    }
}

// An edit whose text is a line of the list itself, made while both blocks are
// full to the byte (a copy holds no room to spare): growing moves the block
// the text lies in. Each edit is repeated, so it also meets the moment the
// list grows from the heap into a mapping and from one mapping into a larger.
struct SelfEditCase {
    const char* title;
    // The edit hands the list a view into its own text. The model copies into a std::string first,
    // because appending to or inserting into a vector may move the element a reference still
    // points at.
    void (*edit)(TStrings& list);
    void (*model)(Model& lines);
};

// The self-edit cases only run on lists of three lines, so this is never -1 there.
int Last(const TStrings& list) { return list.LineCount() - 1; }

// Over the four rounds a case compounds: AppendToLastLine of the last line itself turns "3" into
// "33", then "3333". SplitLines of a line without breaks leaves just that one line.
const SelfEditCase SelfEdits[] = {
    {"AppendLine of the first line", [](TStrings& l) { l.AppendLine(l.LineAt(0)); },
     [](Model& m) { m.push_back(std::string(m[0])); }},
    {"AppendLine of the last line", [](TStrings& l) { l.AppendLine(l.LineAt(Last(l))); },
     [](Model& m) { m.push_back(std::string(m.back())); }},
    {"AppendToLastLine of the first line", [](TStrings& l) { l.AppendToLastLine(l.LineAt(0)); },
     [](Model& m) { m.back() += std::string(m[0]); }},
    {"AppendToLastLine of the last line itself", [](TStrings& l) { l.AppendToLastLine(l.LineAt(Last(l))); },
     [](Model& m) { m.back() += std::string(m.back()); }},
    {"SetLine of the last line to the first", [](TStrings& l) { l.SetLine(Last(l), l.LineAt(0)); },
     [](Model& m) { m.back() = std::string(m[0]); }},
    {"SetLine of the first line to the second", [](TStrings& l) { l.SetLine(0, l.LineAt(1)); },
     [](Model& m) { m[0] = std::string(m[1]); }},
    {"Insert of the first line in front of the second", [](TStrings& l) { l.Insert(1, l.LineAt(0)); },
     [](Model& m) { m.insert(m.begin() + 1, std::string(m[0])); }},
    {"Insert of the last line at the start", [](TStrings& l) { l.Insert(0, l.LineAt(Last(l))); },
     [](Model& m) { m.insert(m.begin(), std::string(m.back())); }},
    {"Insert of the first line at the end", [](TStrings& l) { l.Insert(l.LineCount(), l.LineAt(0)); },
     [](Model& m) { m.push_back(std::string(m[0])); }},
    {"InsertLines of the list itself at the start", [](TStrings& l) { l.InsertLines(0, l); },
     [](Model& m) {
         // The model copies itself first because vector::insert must not take a range from the
         // same vector.
         const Model copy = m;
         m.insert(m.begin(), copy.begin(), copy.end());
     }},
    {"InsertLines of the list itself in the middle", [](TStrings& l) { l.InsertLines(1, l); },
     [](Model& m) {
         const Model copy = m;
         m.insert(m.begin() + 1, copy.begin(), copy.end());
     }},
    {"InsertLines of the list itself at the end", [](TStrings& l) { l.InsertLines(l.LineCount(), l); },
     [](Model& m) {
         const Model copy = m;
         m.insert(m.end(), copy.begin(), copy.end());
     }},
    {"SplitLines of the first line", [](TStrings& l) { l.SplitLines(l.LineAt(0)); },
     [](Model& m) { m = Model{std::string(m[0])}; }},
    {"AppendAll of the list itself", [](TStrings& l) { l.AppendAll(l); },
     [](Model& m) {
         const Model copy = m;
         m.insert(m.end(), copy.begin(), copy.end());
     }},
};

// The third shape is 100 KiB + (28 KiB - 5) + 5 bytes, exactly 128 KiB, a whole number of 4 KiB
// pages.
TEST(StringListEdits, ALineOfTheListItselfSurvivesTheBlockGrowing) {
    // The longest line first and the shortest last, so that setting the last
    // line to the first grows the text.
    const std::pair<const char*, Model> shapes[] = {
        {"on the heap", {"the first line", "second", "3"}},
        {"about to be mapped", {Text(40 * KiB, 1), Text(20 * KiB, 2), "x"}},
        {"mapped, a whole number of pages", {Text(100 * KiB, 3), Text(28 * KiB - 5, 4), "short"}},
    };
    for (const auto& [shape, lines] : shapes) {
        const TStringList original = ListOf(lines);
        for (const auto& c : SelfEdits) {
            // Each case starts from a fresh copy of the same original, so one case's growth cannot
            // spill into the next.
            TStringList list(original);
            Model model = lines;
            for (int round = 1; round <= 4; ++round) {
                c.edit(list);
                c.model(model);
                ASSERT_TRUE(SameLines(list, model)) << c.title << ", " << shape << ", round " << round;
            }
        }
    }
}

// Rebuilds the expected error message for a given index, split like the literal in the earlier
// index test so that \xFC stays one byte.
std::string IndexErrorText(int index) {
    return "Listenindex \xFC"
           "berschreitet das Maximum (" +
           std::to_string(index) + ")";
}

TEST(StringListEdits, AnIndexOutsideRaisesAndLeavesTheListAsItWas) {
    struct Case {
        const char* title;
        void (*edit)(TStrings& list);
        std::optional<int> raised;  // the index the error names; none: nothing happens
    };
    // Whenever a range runs past the end, the message names the line count, 3, not the start plus
    // the count, even for INT_MAX. A count of zero or below is no error, even with the start
    // outside the list.
    const Case cases[] = {
        {"LineAt below", [](TStrings& l) { (void)l.LineAt(-1); }, -1},
        {"LineAt past the end", [](TStrings& l) { (void)l.LineAt(3); }, 3},
        {"SetLine below", [](TStrings& l) { l.SetLine(-1, "x"); }, -1},
        {"SetLine past the end", [](TStrings& l) { l.SetLine(3, "x"); }, 3},
        {"Insert below", [](TStrings& l) { l.Insert(-1, "x"); }, -1},
        {"Insert past the end", [](TStrings& l) { l.Insert(4, "x"); }, 4},
        {"InsertLines below",
         [](TStrings& l) {
             l.InsertLines(-1, ListOf({"x", "y"}));
         },
         -1},
        {"InsertLines past the end",
         [](TStrings& l) {
             l.InsertLines(4, ListOf({"x", "y"}));
         },
         4},
        {"InsertLines of itself past the end", [](TStrings& l) { l.InsertLines(4, l); }, 4},
        {"Delete below", [](TStrings& l) { l.Delete(-1); }, -1},
        {"Delete past the end", [](TStrings& l) { l.Delete(3); }, 3},
        {"DeleteLines from below", [](TStrings& l) { l.DeleteLines(-1, 2); }, -1},
        {"DeleteLines from past the end", [](TStrings& l) { l.DeleteLines(3, 1); }, 3},
        {"DeleteLines running past the end", [](TStrings& l) { l.DeleteLines(1, 3); }, 3},
        {"DeleteLines of one line too many", [](TStrings& l) { l.DeleteLines(0, 4); }, 3},
        {"DeleteLines of the largest count", [](TStrings& l) { l.DeleteLines(2, INT_MAX); }, 3},
        {"DeleteLines of no lines", [](TStrings& l) { l.DeleteLines(1, 0); }, std::nullopt},
        {"DeleteLines of no lines past the end", [](TStrings& l) { l.DeleteLines(7, 0); }, std::nullopt},
        {"DeleteLines of a negative count", [](TStrings& l) { l.DeleteLines(-3, -2); }, std::nullopt},
    };
    // The 100 KiB first line puts the text in a mapping, so "left as it was" is checked on a
    // mapped list.
    const Model lines = {Text(100 * KiB, 1), "b", ""};
    for (const auto& c : cases) {
        TStringList list = ListOf(lines);
        if (c.raised)
            EXPECT_TRUE(Raises<EStringListError>([&] { c.edit(list); }, IndexErrorText(*c.raised))) << c.title;
        else
            EXPECT_NO_THROW(c.edit(list)) << c.title;
        EXPECT_TRUE(SameLines(list, lines)) << c.title;
    }
}

// Some ten thousand lines and one of 100 KiB: the text and the line ends
// are both mapped.
Model BigLines(unsigned tag) {
    Model lines(10000);
    for (std::size_t k = 0; k < lines.size(); ++k) lines[k] = Text(k % 97 * 3, tag + static_cast<unsigned>(k));
    lines[5000] = Text(100 * KiB, tag);
    return lines;
}

// The same change to a list and its model, each time a different one.
void Change(TStrings& list, Model& model, unsigned tag) {
    // The length 200 + tag makes each call's line a different length as well as different content.
    const std::string text = Text(200 + tag, tag);
    list.SetLine(0, text);
    model[0] = text;
    list.DeleteLines(10, 100);
    model.erase(model.begin() + 10, model.begin() + 110);
    list.AppendToLastLine(text);
    model.back() += text;
    list.Insert(3, text);
    model.insert(model.begin() + 3, text);
}

// Copies are made five ways, each then changed with its own tag (10 to 14) and the original with
// tag 1. If two lists still shared a block, one list's change would show up in another's lines.
TEST(StringListCopies, CopiesOfAMappedListChangeEachOnItsOwn) {
    Model model = BigLines(1);
    TStringList original = ListOf(model);

    TStringList copied(original);
    TStringList assignedOverSmall = ListOf({"old"});
    assignedOverSmall = original;
    TStringList assignedOverLarger = ListOf(Model(3, Text(1024 * KiB, 9)));
    assignedOverLarger = original;
    TStringList copiedFrom = ListOf(BigLines(2));
    copiedFrom.CopyFrom(original);
    // A mapped list assigned a two-line list is checked on its own against a two-line model, after
    // growing back past the mapping switch.
    TStringList smallOverMapped = ListOf(BigLines(3));
    smallOverMapped = ListOf({"a", "b"});
    TStringList selfCopied = ListOf(model);
    // CopyFrom of the list itself must leave its lines as they were.
    selfCopied.CopyFrom(selfCopied);

    TStrings* copies[] = {&copied, &assignedOverSmall, &assignedOverLarger, &copiedFrom, &selfCopied};
    std::vector<Model> models(std::size(copies), model);
    for (std::size_t k = 0; k < std::size(copies); ++k) Change(*copies[k], models[k], static_cast<unsigned>(k + 10));
    Change(original, model, 1);
    Model small = {"a", "b"};
    smallOverMapped.AppendLine(Text(100 * KiB, 4));
    small.push_back(Text(100 * KiB, 4));

    EXPECT_TRUE(SameLines(original, model));
    for (std::size_t k = 0; k < std::size(copies); ++k) EXPECT_TRUE(SameLines(*copies[k], models[k])) << "copy " << k;
    EXPECT_TRUE(SameLines(smallOverMapped, small));
}

// A moved-from list must read as empty, join to an empty string, raise on LineAt(0), and then take
// appends and inserts like a new list.
TEST(StringListCopies, AMovedFromListIsEmptyAndCanBeFilledAgain) {
    const Model model = BigLines(1);
    TStringList source = ListOf(model);
    TStringList moved(std::move(source));
    TStringList target = ListOf(BigLines(2));
    TStringList second = ListOf(model);
    target = std::move(second);

    EXPECT_TRUE(SameLines(moved, model));
    EXPECT_TRUE(SameLines(target, model));
    for (TStringList* emptied : {&source, &second}) {
        EXPECT_TRUE(SameLines(*emptied, {}));
        EXPECT_EQ(emptied->JoinLines(), "");
        EXPECT_THROW((void)emptied->LineAt(0), EStringListError);
        // On an empty list this creates the line "again", which the refilled model puts first.
        emptied->AppendToLastLine("again");
        emptied->AppendLine(Text(100 * KiB, 5));
        emptied->InsertLines(1, moved);
        Model refilled = model;
        refilled.insert(refilled.begin(), "again");
        refilled.push_back(Text(100 * KiB, 5));
        EXPECT_TRUE(SameLines(*emptied, refilled));
    }
    EXPECT_TRUE(SameLines(moved, model)) << "inserting a list leaves it as it was";
}

// A line whose break has not come yet is the list's last line: it grows
// with every write, here past the mapping switch and a few remappings.
TEST(LinesStream, ALongUnfinishedLineGrowsAcrossWrites) {
    // Lines of 100, 70 and 300 KiB with every kind of break, while the last line has none and
    // stays unfinished to the end.
    const Model lines = {Text(100 * KiB, 1), "", Text(70 * KiB, 2), "x", Text(300 * KiB, 3)};
    const char* breaks[] = {"\r\n", "\r", "\n", "\r\n"};
    std::string text;
    // Only the first four lines get a break. The fifth is written without one and must still come
    // back as a line.
    for (std::size_t k = 0; k < lines.size(); ++k) text += lines[k] + (k < std::size(breaks) ? breaks[k] : "");
    for (const std::size_t step : {std::size_t{1000}, std::size_t{4093}, 64 * KiB + 1})
        EXPECT_EQ(WrittenInPieces(text, 0, step), lines) << "pieces of " << step;
}

}  // namespace
