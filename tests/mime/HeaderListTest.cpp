/*
 * Tests a header list that holds raw message lines: reading finds the first line whose text before
 * its first colon matches a name and joins that line's continuation lines, and writing replaces,
 * appends or deletes a header and folds long values into continuation lines. A separate wrapping
 * routine inserts a break text at allowed points, and SplitFolded turns folded text back into one
 * entry per line. Parameterized suites pair a titled table of cases with one test body each.
 * Several tests flip one of the list's switches before calling it, so the setting governs only the
 * calls that follow.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BytePrinter.h"
#include "ExpectRaises.h"
#include "base/Exceptions.h"
#include "mime/IdHeaderList.h"

namespace {

using Lines = std::vector<std::string>;

// Appends the lines in order; the read tests compare the list with these same lines afterwards, so
// each string has to come back as one unchanged entry.
TIdHeaderList ListOf(const Lines& lines) {
    TIdHeaderList list;
    for (const auto& line : lines) list.AppendLine(line);
    return list;
}

// Takes the lines out as plain strings so that whole lists compare with EXPECT_EQ and print on
// failure.
Lines LinesOf(const TStrings& list) { return list.Items(); }

// A run of one letter has no blank or comma, so a value built from it offers no fold point inside
// the run.
std::string Letters(std::size_t count, char letter = 'a') { return std::string(count, letter); }

// ---- Reading ----

struct ReadCase {
    const char* title;
    Lines lines;
    std::string name;
    std::string expected;
};

// Lets gtest print the case's title instead of its bytes when it reports a failing parameter; the
// other case structs below do the same.
std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.title; }

class HeaderReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(HeaderReadTest, FindsTheFirstLineAndUnfoldsIt) {
    const auto& c = GetParam();
    const TIdHeaderList list = ListOf(c.lines);
    EXPECT_EQ(list.ReadValue(c.name), c.expected);
    // Reading must not reorder, trim or refold the stored lines.
    EXPECT_EQ(LinesOf(list), c.lines) << "reading changed the list";
    // Found in one walk beside other names, and when not named up front.
    EXPECT_EQ(TIdHeaderValues(list, {"X", c.name, "Received", ""}).ReadValue(c.name), c.expected);
    EXPECT_EQ(TIdHeaderValues(list, {"Other"}).ReadValue(c.name), c.expected);
}

// FindNames takes all the names in one call and must give, for each, the index FindName gives
// alone: the first matching header line, or -1.
TEST(HeaderList, FindNamesFindsWhatFindNameFindsForEach) {
    const TIdHeaderList list = ListOf({"X: a", " Subject: b", "subject: c", "no colon", "Sub:ject: d", " cont",
                                       "\tT: tab", "X: e", "\xF2\xE5\xEC\xE0: x"});
    const std::vector<std::string_view> names{"Subject", "X", "",    " Subject",        "Sub",
                                              "Absent",  "x", "\tT", "\xD2\xC5\xCC\xC0"};
    std::vector<int> each;
    for (const auto name : names) each.push_back(list.FindName(name));
    EXPECT_EQ(list.FindNames(names), each);
    EXPECT_EQ(each, (std::vector<int>{2, 0, 3, 1, 4, -1, 0, 6, 8})) << "the table is not what it means to show";
}

// Each case traces one reading rule. In "blanks around folds collapse", every piece is trimmed,
// the blanks-only middle line adds nothing, and "a" and "b" are joined by one blank. In "blank
// before the colon is part of the name", "Subject" finds nothing because that line's name is
// "Subject ".
INSTANTIATE_TEST_SUITE_P(
    Values, HeaderReadTest,
    ::testing::Values(
        ReadCase{"continuation joins with one blank", {"subject: Hello", "  world"}, "Subject", "Hello world"},
        ReadCase{"no blank after the colon", {"Subject:Hello"}, "Subject", "Hello"},
        ReadCase{"empty value", {"Subject:"}, "Subject", ""},
        ReadCase{"tab continuation", {"Subject: a", "\tb"}, "SUBJECT", "a b"},
        ReadCase{"empty line ends the value", {"Subject: a", "", " b"}, "Subject", "a"},
        ReadCase{"next header ends the value", {"Subject: a", "X: b", " c"}, "Subject", "a"},
        ReadCase{"first of two", {"Received: one", "Received: two"}, "received", "one"},
        ReadCase{"blank before the colon is part of the name", {"Subject : Hello"}, "Subject", ""},
        ReadCase{"name with its blank", {"Subject : Hello"}, "subject ", "Hello"},
        ReadCase{"blanks around folds collapse", {"Subject:  a  ", "   ", "  b "}, "Subject", "a b"},
        ReadCase{"absent header", {"From: x"}, "To", ""},
        ReadCase{"value keeps later colons", {"Date: 12:30:00"}, "Date", "12:30:00"},
        ReadCase{"a continuation line names no header", {"X: a", " Subject: b", "Subject: c"}, "Subject", "c"},
        ReadCase{"a colon earlier in the line ends the name", {"Sub:ject: a", "Subject: b"}, "Sub", "ject: a"},
        ReadCase{"a longer name is another header", {"Subjects: a", "Subject: b"}, "Subject", "b"},
        ReadCase{"Cyrillic names compare by the locale", {"\xF2\xE5\xEC\xE0: x"}, "\xD2\xC5\xCC\xC0", "x"},
        ReadCase{"empty list", {}, "Subject", ""}));

// NameOfLine gives the text before the first colon upper-cased, with its blanks kept, and "" for a
// line without a colon. With CaseSensitiveNames set, it gives the text as written. An index past
// the end raises EStringListError, and the full message compared here carries the index 5.
TEST(HeaderList, NameOfLineKeepsBlanksAndRaisesOutsideTheList) {
    TIdHeaderList list = ListOf({"Subject : x", "no colon", "mixed-Case: y"});
    EXPECT_EQ(list.NameOfLine(0), "SUBJECT ");
    EXPECT_EQ(list.NameOfLine(1), "");
    EXPECT_EQ(list.NameOfLine(2), "MIXED-CASE");
    list.CaseSensitiveNames = true;
    EXPECT_EQ(list.NameOfLine(2), "mixed-Case");
    EXPECT_EQ(list.FindName("MIXED-CASE"), 2) << "lookup ignores case in either setting";
    EXPECT_TRUE(Raises<EStringListError>([&] { list.NameOfLine(5); },
                                         "Listenindex \xFC"
                                         "berschreitet das Maximum (5)"));
}

// Unlike NameOfLine, an index outside the list on either side gives an empty value instead of
// raising.
TEST(HeaderList, ValueOfLineOutsideTheListIsEmpty) {
    const TIdHeaderList list = ListOf({"A: 1"});
    EXPECT_EQ(list.ValueOfLine(-1), "");
    EXPECT_EQ(list.ValueOfLine(1), "");
    EXPECT_EQ(list.ValueOfLine(0), "1");
}

TEST(HeaderList, WithoutUnfoldingOnlyTheFirstLineCounts) {
    TIdHeaderList list = ListOf({"Subject: a", " b"});
    // The continuation line " b" stays in the list; it is only left out of the value.
    list.UnfoldOnRead = false;
    EXPECT_EQ(list.ReadValue("Subject"), "a");
}

// ---- Writing ----

struct WriteCase {
    const char* title;
    Lines before;
    std::string name;
    std::string value;
    Lines after;
};

std::ostream& operator<<(std::ostream& os, const WriteCase& c) { return os << c.title; }

class HeaderWriteTest : public ::testing::TestWithParam<WriteCase> {};

// An empty value deletes the first matching line and its continuations. Any other value rewrites
// the first matching line in place, using the caller's spelling of the name, or appends a new
// line. The whole list is compared afterwards.
TEST_P(HeaderWriteTest, SetsReplacesOrDeletes) {
    const auto& c = GetParam();
    TIdHeaderList list = ListOf(c.before);
    list.WriteValue(c.name, c.value);
    EXPECT_EQ(LinesOf(list), c.after);
}

std::string FifteenWords() {
    std::string value;
    for (int i = 1; i <= 15; ++i)
        value += (i > 1 ? " word" : "word") + std::string(i < 10 ? "0" : "") + std::to_string(i);
    return value;
}

// Line breaks in a value become continuation lines that start with a blank, so text after a break,
// such as the Bcc line, stays inside Subject. The trailing "\n\r" and the empty piece in "a\n\rb"
// leave no empty line. "X-Long: " plus the 104-character value makes 112 characters, and the first
// piece ends after word10 at 77 characters. In "one long word", the only break point is the blank
// after "X:", and that blank is dropped from the end of the first line.
INSTANTIATE_TEST_SUITE_P(
    Values, HeaderWriteTest,
    ::testing::Values(
        WriteCase{"empty value on an absent header changes nothing", {"A: 1"}, "X-Test", "", {"A: 1"}},
        WriteCase{"empty value deletes the header and its continuations",
                  {"A: 1", "X-Test: a", " b", "\tc", "B: 2"},
                  "x-test",
                  "",
                  {"A: 1", "B: 2"}},
        WriteCase{"replaced in place with the caller's case",
                  {"content-type: text/plain", "X: y"},
                  "Content-Type",
                  "text/html",
                  {"Content-Type: text/html", "X: y"}},
        WriteCase{"appended when absent", {"A: 1"}, "B", "2", {"A: 1", "B: 2"}},
        WriteCase{"a line break in the value cannot start a header of its own",
                  {},
                  "Subject",
                  "hi\r\nBcc: spy@example.com",
                  {"Subject: hi", " Bcc: spy@example.com"}},
        WriteCase{"a bare LF in the value cannot start a header of its own",
                  {},
                  "Subject",
                  "hi\nBcc: spy@example.com",
                  {"Subject: hi", " Bcc: spy@example.com"}},
        WriteCase{"a bare CR in the value cannot start a header of its own",
                  {"Subject: old", "X: y"},
                  "Subject",
                  "hi\rBcc: spy@example.com\n\r",
                  {"Subject: hi", " Bcc: spy@example.com", "X: y"}},
        WriteCase{"LF CR is two breaks, each kept inside the header", {}, "Subject", "a\n\rb", {"Subject: a", " b"}},
        WriteCase{
            "old continuation lines go", {"Subject: old", " more", "X: y"}, "Subject", "new", {"Subject: new", "X: y"}},
        WriteCase{"only the first line of the name is touched", {"X: 1", "X: 2"}, "X", "3", {"X: 3", "X: 2"}},
        WriteCase{"fifteen words fold after the tenth",
                  {},
                  "X-Long",
                  FifteenWords(),
                  {"X-Long: word01 word02 word03 word04 word05 word06 word07 word08 word09 word10",
                   " word11 word12 word13 word14 word15"}},
        WriteCase{"one long word moves to a continuation line", {}, "X", Letters(90), {"X:", " " + Letters(90)}},
        WriteCase{"a quoted string moves whole",
                  {},
                  "X",
                  Letters(70) + " \"bb cc dd\" ee",
                  {"X: " + Letters(70), " \"bb cc dd\" ee"}},
        WriteCase{"one character behind the quote: no fold",
                  {},
                  "X",
                  Letters(70) + " \"bb cc dd\"e",
                  {"X: " + Letters(70) + " \"bb cc dd\"e"}},
        WriteCase{"an existing TAB fold stays",
                  {},
                  "Content-Type",
                  "text/plain;\r\n\tcharset=x",
                  {"Content-Type: text/plain;", "\tcharset=x"}},
        // The fold point lands on the TAB of a fold the value already has:
        // the blanks-only piece between the two folds must not become an
        // empty line, which would end the header block.
        WriteCase{"no empty line between two folds",
                  {},
                  "X",
                  Letters(70) + ",\r\n\tmore",
                  {"X: " + Letters(70) + ",", " more"}}));

// With FoldOnWrite off, the 103-character value is written as one line and the old " cont" stays
// behind it. Deleting X later removes only its own line, which leaves " cont" as the first entry.
TEST(HeaderList, WithoutFoldingOldContinuationLinesStay) {
    TIdHeaderList list = ListOf({"X: old", " cont"});
    list.FoldOnWrite = false;
    list.WriteValue("X", Letters(100));
    EXPECT_EQ(LinesOf(list), (Lines{"X: " + Letters(100), " cont"}));
    list.WriteValue("X", "");
    EXPECT_EQ(LinesOf(list), (Lines{" cont"}));
}

// ReplaceFolded puts the text in place of the line at the index, and text of blanks only removes
// that line. Index 1 then holds "C: 3", which the second call replaces by two lines folded after
// "X:".
TEST(HeaderList, ReplacingByBlanksOnlyRemovesTheLine) {
    TIdHeaderList list = ListOf({"A: 1", "B: 2", "C: 3"});
    list.ReplaceFolded(" \t ", 1);
    EXPECT_EQ(LinesOf(list), (Lines{"A: 1", "C: 3"}));
    list.ReplaceFolded("X: " + Letters(100, 'x') + " y", 1);
    EXPECT_EQ(LinesOf(list), (Lines{"A: 1", "X:", " " + Letters(100, 'x') + " y"}));
}

// Reading joins away the folds that writing added, and an existing TAB fold in a value reads back
// as one blank.
TEST(HeaderList, WrittenValuesReadBack) {
    TIdHeaderList list;
    list.WriteValue("X", Letters(90));
    list.WriteValue("Content-Type", "text/plain;\r\n\tcharset=x");
    list.WriteValue("X-Long", FifteenWords());
    list.WriteValue("Y", Letters(70) + ",\r\n\tmore");
    EXPECT_EQ(list.ReadValue("X"), Letters(90));
    EXPECT_EQ(list.ReadValue("Content-Type"), "text/plain; charset=x");
    EXPECT_EQ(list.ReadValue("X-Long"), FifteenWords());
    EXPECT_EQ(list.ReadValue("Y"), Letters(70) + ", more");
}

// Writing many values at once must leave the list as writing them one after
// another does, however each write moves the lines behind it.
struct WriteManyCase {
    const char* title;
    Lines before;
    // Pairs of name and value, applied in order; the names view string literals, so they stay
    // valid for the whole run.
    std::vector<std::pair<std::string_view, std::string>> values;
};

std::ostream& operator<<(std::ostream& os, const WriteManyCase& c) { return os << c.title; }

class HeaderWriteManyTest : public ::testing::TestWithParam<WriteManyCase> {};

// In each case some write adds or removes lines, so the later headers sit at other positions by
// the time their turn comes.
TEST_P(HeaderWriteManyTest, LeavesTheListAsOneWriteAfterAnother) {
    const auto& c = GetParam();
    TIdHeaderList oneByOne = ListOf(c.before);
    for (const auto& [name, value] : c.values) oneByOne.WriteValue(name, value);
    TIdHeaderList together = ListOf(c.before);
    together.WriteValues(c.values);
    EXPECT_EQ(LinesOf(together), LinesOf(oneByOne));
}

// In the second case, replacing Subject removes three continuation lines, so To and Date have
// moved three lines up when they are written. In the fourth case, "X" with an empty value deletes
// "X: 2", then "x" finds "x: 3", and "NEW" rewrites the line "New" has just appended.
INSTANTIATE_TEST_SUITE_P(
    Values, HeaderWriteManyTest,
    ::testing::Values(WriteManyCase{"a folded header grows, the lines behind it move",
                                    {"A: 1", "B: 2", "C: 3"},
                                    {{"A", FifteenWords() + " " + FifteenWords()}, {"C", "x"}, {"B", "y"}, {"D", "z"}}},
                      WriteManyCase{"continuation lines go, the lines behind them move back",
                                    {"Subject: a", " b", " c", " d", "To: t", "Date: d"},
                                    {{"Subject", "new"}, {"Date", "today"}, {"To", "u"}}},
                      WriteManyCase{"a deleted header takes its continuations with it",
                                    {"X: 1", " more", "Y: 2", "Z: 3"},
                                    {{"X", ""}, {"Z", "4"}, {"Y", ""}, {"Q", "5"}}},
                      WriteManyCase{"a name written twice, in either case",
                                    {"A: 1", "X: 2", "x: 3", "B: 4"},
                                    {{"X", ""}, {"x", "5"}, {"New", "6"}, {"NEW", "7"}, {"B", "8"}}},
                      WriteManyCase{"a name that only a continuation line holds",
                                    {"A: 1", " B: 2", "B: 3"},
                                    {{"A", "x"}, {"B", "z"}, {" B", "y"}}},
                      WriteManyCase{"nothing to write", {"A: 1"}, {}}));

// ---- Folding ----

struct WrapCase {
    const char* title;
    std::string line;
    // The limit given to WrapHeaderLine; the cases show a 79-character line staying whole at 78
    // while an 80-character one folds.
    int maxColumn;
    std::string expected;
};

std::ostream& operator<<(std::ostream& os, const WrapCase& c) { return os << c.title; }

class WrapHeaderLineTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapHeaderLineTest, InsertsTheBreakTextAtFoldPoints) {
    const auto& c = GetParam();
    // The break text is CR LF and a blank, and the break characters are TAB, blank and comma; a
    // cut goes after a break character, which stays at the end of the piece before it.
    EXPECT_EQ(Escaped(WrapHeaderLine(c.line, "\r\n ", TByteSet("\t ,"), c.maxColumn)), Escaped(c.expected));
}

// For "aaa bbb ccc ddd" at 10, the last break character before the limit is the blank after "bbb",
// giving "aaa bbb " and "ccc ddd". Blanks inside a closed quote are no break points, so in "a \"b
// c\"dd" only the blank after "a" is used. "aaaa,   bbbb" is cut right after the comma, which
// leaves the three blanks in front of "bbbb".
INSTANTIATE_TEST_SUITE_P(
    Values, WrapHeaderLineTest,
    ::testing::Values(
        WrapCase{"folds after the last blank before the limit", "aaa bbb ccc ddd", 10, "aaa bbb \r\n ccc ddd"},
        WrapCase{"79 characters are never folded", "X: " + Letters(10) + " " + Letters(65), 78,
                 "X: " + Letters(10) + " " + Letters(65)},
        WrapCase{"80 characters fold", "X: " + Letters(10) + " " + Letters(66), 78,
                 "X: " + Letters(10) + " \r\n " + Letters(66)},
        WrapCase{"no break point after the first character", " " + Letters(100), 10, " " + Letters(100)},
        WrapCase{"break characters inside quotes only", "\"" + Letters(40) + " " + Letters(40) + ", x\"" + Letters(20),
                 10, "\"" + Letters(40) + " " + Letters(40) + ", x\"" + Letters(20)},
        WrapCase{"an unclosed quote stops folding", "a \"b c d e f g h i j k", 3, "a \"b c d e f g h i j k"},
        WrapCase{"the cut waits for the closing quote", "a \"b c\"dd", 3, "a \r\n \"b c\"dd"},
        WrapCase{"an existing fold restarts the column", "aaaa\r\n bbbbbb cc", 10, "aaaa\r\n bbbbbb cc"},
        WrapCase{"blanks behind a comma stay in the next piece", "aaaa,   bbbb", 5, "aaaa,\r\n    bbbb"},
        WrapCase{"the apostrophe does not quote", "a 'b c' d", 3, "a \r\n 'b \r\n c' d"},
        WrapCase{"empty line", "", 10, ""}));

// Deleting each "\r\n " must rebuild the line exactly, so every insertion is that text and nothing
// else was changed; EXPECT_NE checks that this line, far longer than 30 columns, was folded at
// all.
TEST(WrapHeaderLine, EveryInsertedBreakTextCanBeTakenOutAgain) {
    const std::string line = "To: " + std::string("Ann Lee <ann@example.org>, ") + "\"Lee, Ann\" <lee@example.org>, " +
                             Letters(120) + ", bob@example.org";
    const std::string wrapped = WrapHeaderLine(line, "\r\n ", TByteSet("\t ,"), 30);
    std::string unwrapped = wrapped;
    // The search resumes at p rather than p + 3 because erase pulls the following bytes back to p;
    // the check works only because the line itself holds no "\r\n ".
    for (auto p = unwrapped.find("\r\n "); p != std::string::npos; p = unwrapped.find("\r\n ", p))
        unwrapped.erase(p, 3);
    EXPECT_EQ(unwrapped, line);
    EXPECT_NE(wrapped, line);
}

// CR LF, a bare LF and a bare CR each end a line. Blanks at line ends are dropped, and a trailing
// break adds no empty entry. Empty text gives an empty list.
TEST(HeaderList, SplitFoldedMakesOneEntryPerLine) {
    const TIdHeaderList list;
    EXPECT_EQ(LinesOf(list.SplitFolded("a\r\n\tb")), (Lines{"a", "\tb"}));
    // A break before anything but a blank or TAB stays a continuation line.
    EXPECT_EQ(LinesOf(list.SplitFolded("a\r\nb")), (Lines{"a", " b"})) << "CR LF before a letter";
    EXPECT_EQ(LinesOf(list.SplitFolded("a\n\tb\rc")), (Lines{"a", "\tb", " c"})) << "bare LF and bare CR";
    EXPECT_EQ(LinesOf(list.SplitFolded("a  \r\n b \r\n")), (Lines{"a", " b"}));
    EXPECT_TRUE(list.SplitFolded("").IsEmpty());
}

}  // namespace
