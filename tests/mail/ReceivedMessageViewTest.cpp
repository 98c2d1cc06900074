/*
 * Checks how a received message is read and shown: the body text, the attachment names, the
 * mapping from an attachment index to its part, and the save name proposed for a received file
 * name. Each fixture call reads raw text into one shared TIdMessage and takes its view, so later
 * assertions can look at that same message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MessageDump.h"
#include "ScopedTempFolder.h"
#include "mail/ReceivedMessageView.h"
#include "mime/IdMessage.h"

namespace {

class ReceivedMessageView : public ::testing::Test {
protected:
    // Reads into the same Message on every call, so a loop over cases reuses it; the view is taken
    // from what was just read.
    TReceivedMessageView Show(std::string_view eml) {
        ReadReceivedMessage(Message, EmlToRawMessage(eml));
        return ViewOfMessage(Message);
    }

    TScopedTempFolder Temp;
    TIdMessage Message;
};

TEST_F(ReceivedMessageView, AMessageWithoutPartsShowsItsBody) {
    // The line "..dots" is shown as written, with no dot removed.
    const auto view = Show("Subject: s\n\nline 1\n..dots\n");
    EXPECT_EQ(view.Text, "line 1\n..dots");
    EXPECT_TRUE(view.AttachmentNames.empty());
}

TEST_F(ReceivedMessageView, TextPartsFollowOneAnotherAndTheBodyIsNotShown) {
    const auto view = Show(
        "Content-Type: multipart/mixed; boundary=b\n\npreamble\n--b\n\none\n--b\n"
        "Content-Type: application/x; name=f.bin\n\nfile\n--b\n\ntwo\nthree\n--b--\nepilogue\n");
    // The preamble and the epilogue are not shown, and the application/x part counts as an
    // attachment, not as text.
    EXPECT_EQ(view.Text, "one\ntwo\nthree");
    EXPECT_EQ(view.AttachmentNames, std::vector<std::string>{"f.bin"});
}

// The text box gets the lines with an LF between two of them: empty lines
// stay, an empty text part adds nothing, and nothing follows the last line.
TEST_F(ReceivedMessageView, TheTextPutsAnLfBetweenTwoLines) {
    // For example, in "a\n\nb\n\n" the body lines are "a", "", "b" and "". Joined with an LF
    // between each two, they give "a\n\nb\n".
    const std::pair<std::string, std::string> cases[] = {
        {"Subject: s\n\na\n\nb\n\n", "a\n\nb\n"},
        {"Subject: s\n\n\n", ""},
        {"Subject: s\n\n\n\n", "\n"},
        {"Content-Type: multipart/mixed; boundary=b\n\n--b\n\none\n--b\n\n--b\n\n\ntwo\n--b--\n", "one\n\ntwo"},
        {"Content-Type: multipart/mixed; boundary=b\n\n--b\n\n\xCF\xF0\n\r\n--b\n\n\n--b--\n", "\xCF\xF0\n\n"},
    };
    for (const auto& [eml, text] : cases) EXPECT_EQ(Show(eml).Text, text) << eml;
}

TEST_F(ReceivedMessageView, AUuencodedBlockInAPlainBodyIsAnAttachmentAndHidesTheText) {
    // Once a uuencoded block turns up, the view shows no text at all, not even the lines before
    // and after it.
    const auto view = Show("Subject: u\n\nbefore\nbegin 644 cat.txt\n#0V%T\n`\nend\nafter\n");
    EXPECT_TRUE(view.Text.empty());
    EXPECT_EQ(view.AttachmentNames, std::vector<std::string>{"cat.txt"});
}

TEST_F(ReceivedMessageView, AttachmentsAreCountedWithoutTheTextParts) {
    Show(
        "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nt\n--b\n"
        "Content-Disposition: attachment; filename=same\n\nfirst\n--b\n\nt2\n--b\n"
        "Content-Disposition: attachment\n\nunnamed\n--b\n"
        "Content-Disposition: attachment; filename=same\n\nsecond\n--b--\n");
    // The parts are t, same, t2, unnamed and same, at indexes 0 to 4, so attachment 2 is part 4
    // and attachment 0 is part 1. The unnamed attachment still takes a slot, with an empty name.
    const auto view = ViewOfMessage(Message);
    EXPECT_EQ(view.AttachmentNames, (std::vector<std::string>{"same", "", "same"}));
    ASSERT_NE(AttachmentAt(Message, 2), nullptr);
    EXPECT_EQ(AttachmentAt(Message, 2), &Message.Parts.Items(4));
    EXPECT_EQ(AttachmentAt(Message, 0), &Message.Parts.Items(1));
    // Only indexes 0 to 2 exist; 3 and -1 give nullptr.
    EXPECT_EQ(AttachmentAt(Message, 3), nullptr);
    EXPECT_EQ(AttachmentAt(Message, -1), nullptr);
}

// A quoted name is read as the writers quote it: a backslash before a quote
// or a backslash stands for that character. Any other backslash stays, as a
// Windows path sent between quotes unescaped needs.
TEST_F(ReceivedMessageView, AQuotedNameLosesTheBackslashesThatEscapeAndKeepsTheOthers) {
    // A quote that never closes keeps the rest of the value, semicolon included. An unquoted name
    // ends at the first ";".
    const std::pair<std::string, std::string> cases[] = {
        {R"("say \"hi\".txt")", "say \"hi\".txt"}, {R"("a\\b.txt")", "a\\b.txt"},
        {R"("C:\temp\a.txt")", "C:\\temp\\a.txt"}, {R"("never closed; x=1)", "never closed; x=1"},
        {"plain.txt; size=3", "plain.txt"},
    };
    for (const auto& [parameter, name] : cases) {
        const auto view = Show(
            "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Disposition: attachment; filename=" + parameter +
            "\n\nx\n--b--\n");
        EXPECT_EQ(view.AttachmentNames, std::vector<std::string>{name}) << parameter;
    }
}

// Deliberately differs from the original program: only the bare received name is proposed.
TEST(ProposedSaveName, KeepsOnlyTheBareNameWithoutControlCharacters) {
    // Everything up to the last "/" or "\" is dropped, so a trailing slash leaves an empty name,
    // and ".." alone also gives an empty name. Tab, CR, LF and DEL are removed, while bytes above
    // 127 and blanks stay.
    const std::pair<std::string, std::string> cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Windows\\system.ini", "system.ini"},
        {"/abs/path/name.txt", "name.txt"},
        {"dir/", ""},
        {"..", ""},
        {"a\tb\r\nc\x7F.txt", "abc.txt"},
        {"", ""},
        {"\xEE\xF2\xF7\xB8\xF2.doc", "\xEE\xF2\xF7\xB8\xF2.doc"},
        {"two words .txt", "two words .txt"},
    };
    for (const auto& [given, proposed] : cases) EXPECT_EQ(ProposedSaveName(given), proposed) << given;
}

}  // namespace
