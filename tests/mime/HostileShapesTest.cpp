// The shapes a hostile sender can give a message (the benchmark reads them
// by the megabyte) read right at a small size: as the window reads a
// selected row, and for the folded header also written back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HostileShapes.h"
#include "MessageDump.h"
#include "WriterSupport.h"
#include "mail/ReceivedMessageView.h"
#include "mime/IdMessage.h"

namespace {

// One hostile message shape: the gtest trace label, the raw message text, and the checks run on
// the message read from it.
struct TShapeCase {
    const char* name;
    std::string eml;
    std::function<void(TIdMessage&)> check;
};

// Copies the lines of a TStrings into a vector so a whole body compares in one EXPECT_EQ and a
// failure prints every line.
std::vector<std::string> Lines(const TStrings& lines) { return {lines.begin(), lines.end()}; }

// Each shape is built by its HostileShapes.h generator at a small count, so a failure shows a
// message short enough to read.
std::vector<TShapeCase> ShapeCases() {
    return {
        {"bare CR lines in a base64 text", MessageWithBareCrLines(3),
         [](TIdMessage& m) { EXPECT_EQ(ViewOfMessage(m).Text, "line\nline\nline"); }},
        {"ISO and WINDOWS words taking turns in a folded Subject", MessageWithEncodedWordSubject(5),
         [](TIdMessage& m) { EXPECT_EQ(m.Subject, "w w w w w"); }},
        {"a quoted local part on one line", MessageWithLongQuotedLocalPart(60),
         [](TIdMessage& m) {
             ASSERT_EQ(m.Recipients.ItemCount(), 1);
             EXPECT_EQ(m.Recipients.ItemAt(0).Address, std::string(60, '[') + "@example.org");
             EXPECT_EQ(m.Recipients.ItemAt(0).Text(), "<\"" + std::string(60, '[') + "\"@example.org>");
         }},
        {"a quoted local part folded over three lines (each fold reads as a blank)",
         MessageWithLongQuotedLocalPart(200),
         [](TIdMessage& m) {
             // Each fold of the 200-character quoted local part becomes one blank: 74 + 76 + 50
             // brackets with two blanks between the three pieces.
             const std::string local = std::string(74, '[') + " " + std::string(76, '[') + " " + std::string(50, '[');
             ASSERT_EQ(m.Recipients.ItemCount(), 1);
             EXPECT_EQ(m.Recipients.ItemAt(0).Address, local + "@example.org");
             EXPECT_EQ(m.Recipients.ItemAt(0).Text(), "<\"" + local + "\"@example.org>");
         }},
        {"a long boundary and its preamble", MessageWithLongBoundaryAndPreamble(12),
         [](TIdMessage& m) {
             // The multipart boundary of twelve 'B' characters sits on top of the boundary stack
             // once the headers are read.
             EXPECT_EQ(m.BoundaryStack.Top(), std::string(12, 'B'));
             std::vector<std::string> preamble(12, "p");
             preamble.push_back("text after the preamble");
             // Every preamble line is kept in Body, in order, ahead of the text that follows it.
             EXPECT_EQ(Lines(m.Body), preamble);
         }},
        {"a Subject folded over many lines, written back", MessageWithFoldedSubject(4),
         [](TIdMessage& m) {
             EXPECT_EQ(m.Subject, "first word word word word");
             // Writing back must put the whole Subject on one line; no continuation line starting
             // with a blank and "word" may remain.
             const std::string written = WrittenText(m, true);
             EXPECT_NE(written.find("\r\nSubject: first word word word word\r\n"), std::string::npos) << written;
             EXPECT_EQ(written.find("\r\n word"), std::string::npos) << written;
         }},
        {"the usual fields in front of many lines of other names, written back", MessageWithManyHeaderLines(3),
         [](TIdMessage& m) {
             EXPECT_EQ(m.Subject, "many lines");
             EXPECT_EQ(m.From.Address, "a@example.org");
             EXPECT_EQ(m.CCList.ItemAt(0).Address, "c@example.org");
             const std::string written = WrittenText(m, true);
             EXPECT_NE(written.find("\r\nSubject: many lines\r\n"), std::string::npos) << written;
             // The extra header lines are written back in their read order, after the usual fields
             // have been taken out of them.
             EXPECT_NE(written.find("\r\nX-0: v\r\nX-1: v\r\nX-2: v\r\n"), std::string::npos) << written;
         }},
    };
}

TEST(HostileShapes, EachShapeReadsRightAtASmallSize) {
    for (const auto& shape : ShapeCases()) {
        SCOPED_TRACE(shape.name);
        TIdMessage message;
        // The raw .eml text goes through the same reading path as a received message, and the
        // shape's check then runs inside the SCOPED_TRACE naming it.
        ReadReceivedMessage(message, EmlToRawMessage(shape.eml));
        shape.check(message);
    }
}

}  // namespace
