/*
 * These tests cover the mailbox and address-list code. SetText splits one mailbox text into Name
 * and Address, and Text writes the two back, quoting or bracketing as needed; a round-trip test
 * ties the two together. ParseAddressList fills a list from a header value, stops at the first
 * parse error, and keeps the items it has already made. Errors are checked by exception class, and
 * for some also by their German message text, through Raises. The last test checks the
 * character-scan helpers that the parser uses.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ExpectRaises.h"
#include "base/CharScan.h"
#include "base/Exceptions.h"
#include "mime/IdEMailAddress.h"

namespace {

// ---- One mailbox ----

struct ParseCase {
    std::string text;
    std::string name;
    std::string address;
};

// Lets gtest show each parameter case by its input text when a case fails.
std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << '[' << c.text << ']'; }

class AddressParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(AddressParseTest, SplitsNameAndAddress) {
    const auto& c = GetParam();
    TIdEMailAddressItem item;
    // Both fields are pre-filled so that every case also shows SetText replaces them. For example,
    // "x@y (Ann)" must leave Name empty rather than keep "old name".
    item.Name = "old name";
    item.Address = "old@address";
    item.SetText(c.text);
    EXPECT_EQ(item.Name, c.name);
    EXPECT_EQ(item.Address, c.address);
}

// The expected values pin down the edge cases. Comments in parentheses, including nested ones and
// ones with an escaped ')', are dropped. A text without '@' or brackets, such as "Ann Lee",
// becomes the name "Ann " with an empty address, while "postmaster" becomes the address. An
// unclosed bracket "<x@y" gives "x@", and an unclosed quote gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, AddressParseTest,
    ::testing::Values(ParseCase{"Ann Lee <x@y>", "Ann Lee", "x@y"}, ParseCase{"x@y (Ann)", "", "x@y"},
                      ParseCase{"(note) x@y", "", "x@y"}, ParseCase{"\"Lee, Ann\" <x@y>", "Lee, Ann", "x@y"},
                      ParseCase{"<a @ b . c>", "", "a @b.c"}, ParseCase{"postmaster", "", "postmaster"},
                      ParseCase{"Ann Lee", "Ann ", ""}, ParseCase{"\"Ann \\\" Lee\" <x@y>", "Ann \"Lee", "x@y"},
                      ParseCase{"", "", ""}, ParseCase{" \t ", "", ""}, ParseCase{"x@y", "", "x@y"},
                      ParseCase{"  <x@y>  ", "", "x@y"}, ParseCase{"Ann <x@y> (work)", "Ann", "x@y"},
                      ParseCase{"<\"a b\"@y>", "", "a b@y"}, ParseCase{"<x(comment)@y>", "", "x@y"},
                      ParseCase{"x@y (a (nested) c)", "", "x@y"}, ParseCase{"x@y (a \\) b)", "", "x@y"},
                      ParseCase{"Ann\tLee <x@y>", "Ann\tLee", "x@y"},
                      ParseCase{"x@sub.example.org", "", "x@sub.example.org"}, ParseCase{"<x@y", "", "x@"},
                      ParseCase{"\"unclosed <x@y>", "", ""},
                      // A word glued to a quoted string is read as one word.
                      ParseCase{"ab\"cd\" <x@y>", "abcd", "x@y"}));

TEST(AddressItem, AtOutsideTheBracketsFailsAndKeepsWhatWasRead) {
    TIdEMailAddressItem item;
    // Raises checks the exception class and its message. The address read before the error, "x@y",
    // stays in the item.
    EXPECT_TRUE(Raises<EIdEmailParseError>([&] { item.SetText("<x@y> z@w"); }, "@ Outside-Adresse"));
    EXPECT_EQ(item.Address, "x@y");
    // Shows that the parse error can also be caught as EIdException.
    EXPECT_THROW(item.SetText("<x@y> z@w"), EIdException);
}

struct FormatCase {
    std::string name;
    std::string address;
    std::string expected;
};

std::ostream& operator<<(std::ostream& os, const FormatCase& c) { return os << c.name << " / " << c.address; }

class AddressFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AddressFormatTest, WritesTheTextForm) {
    const auto& c = GetParam();
    TIdEMailAddressItem item;
    item.Name = c.name;
    item.Address = c.address;
    // Text quotes a name that holds '.' or a tab, and escapes '"' and '\' in it. It drops a name
    // that equals the address apart from letter case. It writes nothing when the name is empty and
    // the address has no '@', and writes "N <>" for a name whose address is empty or has no '@'.
    EXPECT_EQ(item.Text(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Items, AddressFormatTest,
    ::testing::Values(FormatCase{"Ann Lee", "x@y", "Ann Lee <x@y>"}, FormatCase{"J. Lee", "x@y", "\"J. Lee\" <x@y>"},
                      FormatCase{"X@Y", "x@y", "<x@y>"}, FormatCase{"x@y", "x@y", "\"x@y\" <x@y>"},
                      FormatCase{"", "abc", ""}, FormatCase{"N", "abc", "N <>"}, FormatCase{"N", "", "N <>"},
                      FormatCase{"", "", ""}, FormatCase{"", "x@y", "x@y"}, FormatCase{"", "a b@y", "<\"a b\"@y>"},
                      FormatCase{"Ann", "a b@y", "Ann <\"a b\"@y>"}, FormatCase{"", "a\"b@y", "<\"a\\\"b\"@y>"},
                      FormatCase{"", "a\\b@y", "<\"a\\\\b\"@y>"}, FormatCase{"", "x@y@z", "<\"x@y\"@z>"},
                      FormatCase{"", "first.last@y", "first.last@y"}, FormatCase{"", "a.b c@y", "a.b c@y"},
                      FormatCase{"Ann \"Lee\\", "x@y", "\"Ann \\\"Lee\\\\\" <x@y>"},
                      FormatCase{"Ann\tLee", "x@y", "\"Ann\tLee\" <x@y>"}));

// Text followed by SetText must give back the same name and address, including local parts that
// Text has to quote.
TEST(AddressItem, BracketedAndParsedAgainGiveTheSameAddress) {
    for (const std::string address : {"a b@y", "a\"b@y", "x@sub.example.org", "o'neil+tag@y"}) {
        TIdEMailAddressItem item;
        item.Address = address;
        item.Name = "Ann";
        TIdEMailAddressItem copy;
        copy.SetText(item.Text());
        EXPECT_EQ(copy.Address, address) << item.Text();
        EXPECT_EQ(copy.Name, "Ann") << item.Text();
    }
}

TEST(AddressItem, CopiesOnlyFromAnotherItem) {
    TIdEMailAddressItem source;
    source.Name = "Ann";
    source.Address = "x@y";
    TIdEMailAddressItem target;
    target.CopyFrom(&source);
    EXPECT_EQ(target.Name, "Ann");
    EXPECT_EQ(target.Address, "x@y");

    TIdEMailAddressList list;
    // CopyFrom accepts only another address item. A list, or a null pointer, raises EConvertError
    // instead of being ignored.
    EXPECT_TRUE(Raises<EConvertError>([&] { target.CopyFrom(&list); },
                                      "TIdEMailAddressList kann nicht zu TIdEMailAddressItem zugewiesen werden"));
    EXPECT_THROW(target.CopyFrom(nullptr), EConvertError);
}

// ---- Lists ----

using Mailboxes = std::vector<std::pair<std::string, std::string>>;  // name, address

// Flattens the list into (name, address) pairs, so that a whole list can be compared with one
// EXPECT_EQ.
Mailboxes MailboxesOf(const TIdEMailAddressList& list) {
    Mailboxes result;
    for (int i = 0; i < list.ItemCount(); ++i) result.emplace_back(list.ItemAt(i).Name, list.ItemAt(i).Address);
    return result;
}

struct ListCase {
    std::string text;
    Mailboxes expected;
};

std::ostream& operator<<(std::ostream& os, const ListCase& c) { return os << '[' << c.text << ']'; }

class AddressListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(AddressListTest, SplitsAtCommasAndSemicolons) {
    const auto& c = GetParam();
    TIdEMailAddressList list;
    // No expected list contains "left@over", so every case also shows that ParseAddressList clears
    // the list before filling it.
    list.AddItem().Address = "left@over";
    list.ParseAddressList(c.text);
    EXPECT_EQ(MailboxesOf(list), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AddressListTest,
    ::testing::Values(ListCase{"Team: x@y, \"Lee, Ann\" <z@w>;", {{"", "x@y"}, {"Lee, Ann", "z@w"}}},
                      ListCase{"abc, x@y", {{"", "x@y"}}}, ListCase{"undisclosed-recipients:;", {}},
                      ListCase{"x@y,,z@w", {{"", "x@y"}, {"", "z@w"}}}, ListCase{"<>;", {{"", ""}}},
                      ListCase{"<>, x@y", {{"", "x@y"}}}, ListCase{"abc", {{"", "abc"}}}, ListCase{"", {}},
                      ListCase{" \t ", {}}, ListCase{"a@b (Smith, J), c@d", {{"", "a@b"}, {"", "c@d"}}},
                      ListCase{"x@y; z@w", {{"", "x@y"}, {"", "z@w"}}},
                      ListCase{"\"a\\\"b, c\" <x@y>, d@e", {{"a\"b, c", "x@y"}, {"", "d@e"}}},
                      ListCase{"Ann Lee <a@x>,\r\n\tBob <b@x>", {{"Ann Lee", "a@x"}, {"Bob", "b@x"}}},
                      ListCase{"a@x, b@x,", {{"", "a@x"}, {"", "b@x"}}},
                      // Blank mailboxes between semicolons add nothing to the next one.
                      ListCase{" ; \t;\x01 ;Ann <a@x>; ;\t", {{"Ann", "a@x"}}},
                      ListCase{"; ;  x@y  ,;", {{"", "x@y"}}}));

TEST(AddressList, AParseErrorKeepsTheItemsMadeSoFar) {
    TIdEMailAddressList list;
    EXPECT_THROW(list.ParseAddressList("a@b, <x@y> z@w, c@d"), EIdEmailParseError);
    // Parsing stops at the second entry, after its address was stored. The third entry, c@d, is
    // never read.
    EXPECT_EQ(MailboxesOf(list), (Mailboxes{{"", "a@b"}, {"", "x@y"}}));
}

TEST(AddressList, ItemAtOutsideTheListRaisesTheListError) {
    TIdEMailAddressList list;
    list.ParseAddressList("a@b, c@d");
    // Valid indexes run from 0 to ItemCount() - 1. The message quotes the count, 2, as the
    // maximum.
    EXPECT_TRUE(Raises<EListError>([&] { list.ItemAt(2); },
                                   "Listenindex \xFC"
                                   "berschreitet das Maximum (2)"));
    EXPECT_THROW(list.ItemAt(-1), EListError);
    // DeleteItem shifts the later items down, so c@d moves to index 0.
    list.DeleteItem(0);
    EXPECT_EQ(MailboxesOf(list), (Mailboxes{{"", "c@d"}}));
}

TEST(AddressText, CharacterSearches) {
    // The search helpers return 1-based positions and 0 for "not found". In "ab@c<d", '@' is at
    // position 3, before '<' at 5.
    EXPECT_EQ(PosOfAnyChar("<@", "ab@c<d"), 3u);
    EXPECT_EQ(PosOfAnyChar("<@", "abc"), 0u);
    // In "abba.x", the first character outside "ab" is '.', at position 5. An empty text, like a
    // text made only of those characters, gives 0.
    EXPECT_EQ(PosOfCharNotIn("ab", "abba.x"), 5u);
    EXPECT_EQ(PosOfCharNotIn("ab", "abba"), 0u);
    EXPECT_EQ(PosOfCharNotIn("ab", ""), 0u);
    EXPECT_EQ(StripCharsAtEnds(" \t", " \t a b\t "), "a b");
    EXPECT_EQ(StripCharsAtEnds(" \t", " \t "), "");
}

}  // namespace
