/*
 * Checks how TIdMessage turns raw header lines into its fields. Each case fills HeaderLines
 * through ReadHeader, calls ReadHeaderFields and compares the parsed subject, addresses, character
 * set, boundary stack, priority, receipt recipient, newsgroups and date. One message object serves
 * many cases because ReadHeader resets it before every read. The date cases run under the
 * MessageDate fixture, which fixes the local zone so the expected values do not depend on the
 * machine.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <string>

#include "ExpectRaises.h"
#include "ScopedEnv.h"
#include "mime/IdMessage.h"

namespace {

// Reset runs first so fields from an earlier case cannot carry into the next one. Lines are
// appended one at a time, so a line that starts with a blank acts as a continuation of the header
// above it, as the folded Content-Type case shows.
void ReadHeader(TIdMessage& message, std::initializer_list<const char*> lines) {
    message.Reset();
    for (const char* line : lines) message.HeaderLines.AppendLine(line);
    message.ReadHeaderFields();
}

// Runs the test under a fixed zone three hours ahead of UTC.
class MessageDate : public ::testing::Test {
private:
    // In POSIX TZ syntax the sign is reversed, so "UTC-3" is local time equal to UTC plus three
    // hours. That is why every expected date below adds 3.0 / 24 of a day.
    TScopedEnv FZone{"TZ", "UTC-3"};
};

TEST(Message, AHeaderWithoutKnownFieldsLeavesEverythingEmpty) {
    TIdMessage message;
    ReadHeader(message, {"X-Unknown: 1", "Received: from somewhere"});
    // Joining the five strings checks them all at once: the result is empty only if each one is
    // empty.
    EXPECT_EQ(message.Subject + message.ContentType + message.CharSet + message.Organization + message.References, "");
    EXPECT_EQ(message.From.Text(), "");
    EXPECT_EQ(message.Recipients.ItemCount() + message.CCList.ItemCount() + message.ReplyTo.ItemCount(), 0);
    // With no priority field, the priority stays at the normal value rather than at the zero
    // ordinal.
    EXPECT_EQ(message.Priority, TIdMessagePriority::mpNormal);
    EXPECT_EQ(message.BoundaryStack.Count(), 0);
}

TEST(Message, CharSetIsTheUpperCaseParameter) {
    const std::pair<std::string, std::string> cases[] = {
        {"text/plain; charset=windows-1251", "WINDOWS-1251"},
        {"text/html; charset=\"koi8-r\"", "KOI8-R"},
        {"text/plain; charset=us-ascii; format=flowed", "US-ASCII"},
        {"text/plain; charset = x", ""},
        {"text/plain", ""},
    };
    // The value is upper-cased and its quotes are dropped, and it ends at the next ";". Blanks
    // around "=" mean no charset is found, which gives an empty result.
    for (const auto& [type, charset] : cases) EXPECT_EQ(TIdMessage::ExtractCharSet(type), charset) << type;
    TIdMessage message;
    // The parameter sits on a folded continuation line and is still found, so the value is read
    // from the joined field.
    ReadHeader(message, {"Content-Type: text/plain;", " charset=koi8-u"});
    EXPECT_EQ(message.CharSet, "KOI8-U");
}

TEST(Message, TheMessageBoundaryGoesOnTheStack) {
    TIdMessage message;
    ReadHeader(message, {"Content-Type: multipart/mixed; boundary=xyz"});
    // The boundary is stored upper-cased, so "xyz" is pushed as "XYZ".
    EXPECT_EQ(message.BoundaryStack.Top(), "XYZ");
    ReadHeader(message, {"Content-Type: text/plain"});
    // Because ReadHeader resets the message, a non-multipart header that follows leaves the stack
    // empty.
    EXPECT_EQ(message.BoundaryStack.Count(), 0);
}

TEST(Message, PriorityValuesMapToTheStoredByte) {
    // The stored byte is the number minus one, wrapping in a byte: "3" gives 2, "0" gives 255,
    // "256" gives 255, "257" gives 0 and "-1" gives 254. "$2" reads as 2 and so gives 1, and "  2
    // x" reads its leading 2. The words map as follows: "urgent" and "non-urgent" give 1,
    // "non-priority" gives 3, and "normal", "high" and an empty value give 2.
    const std::pair<std::string, int> values[] = {
        {"1 (Highest)", 0}, {"3", 2},    {"5", 4},   {"urgent", 1}, {"non-urgent", 1}, {"non-priority", 3},
        {"normal", 2},      {"high", 2}, {"0", 255}, {"6", 5},      {"7", 6},          {"256", 255},
        {"257", 0},         {"-1", 254}, {"$2", 1},  {"", 2},       {"  2  x", 1},
    };
    TIdMessage message;
    for (const auto& [value, expected] : values) {
        const std::string line = "X-Priority: " + value;
        ReadHeader(message, {line.c_str()});
        EXPECT_EQ(static_cast<int>(message.Priority), expected) << value;
    }
    // When both fields are present, "Priority" wins in either order. It gives mpHigh here after
    // X-Priority 5, and below it gives mpNormal even though X-Priority 1 comes after it.
    ReadHeader(message, {"X-Priority: 5", "Priority: urgent"});
    EXPECT_EQ(message.Priority, TIdMessagePriority::mpHigh);
    ReadHeader(message, {"Priority: normal", "X-Priority: 1"});
    EXPECT_EQ(message.Priority, TIdMessagePriority::mpNormal);
}

TEST(Message, EncodedWordsAreDecodedInSubjectFromToAndCcOnly) {
    TIdMessage message;
    // Only Subject, From and To decode encoded words. The same form in Reply-To and Sender is kept
    // as raw text, which the last two checks confirm.
    ReadHeader(message, {"Subject: =?windows-1251?Q?=CF=F0=E8?=", "From: =?windows-1251?Q?=C8=E2=E0=ED?= <a@b.c>",
                         "To: =?windows-1251?Q?=CF=E5=F2=F0?= <p@b.c>, q@b.c", "Cc: c@b.c",
                         "Reply-To: =?windows-1251?Q?=CF?= <r@b.c>", "Sender: =?windows-1251?Q?=CF?= <s@b.c>"});
    EXPECT_EQ(message.Subject, "\xCF\xF0\xE8");
    EXPECT_EQ(message.From.Name, "\xC8\xE2\xE0\xED");
    EXPECT_EQ(message.From.Address, "a@b.c");
    ASSERT_EQ(message.Recipients.ItemCount(), 2);
    EXPECT_EQ(message.Recipients.ItemAt(0).Name, "\xCF\xE5\xF2\xF0");
    EXPECT_EQ(message.CCList.ItemAt(0).Address, "c@b.c");
    EXPECT_EQ(message.ReplyTo.ItemAt(0).Name, "=?windows-1251?Q?=CF?=");
    EXPECT_EQ(message.Sender.Name, "=?windows-1251?Q?=CF?=");
}

TEST(Message, ReceiptRecipientPrefersDispositionNotification) {
    TIdMessage message;
    // When both fields are present, the Disposition-Notification-To address is used.
    // Return-Receipt-To is only the fallback.
    ReadHeader(message, {"Return-Receipt-To: r@x.y", "Disposition-Notification-To: d@x.y"});
    EXPECT_EQ(message.ReceiptRecipient.Address, "d@x.y");
    ReadHeader(message, {"Return-Receipt-To: r@x.y"});
    EXPECT_EQ(message.ReceiptRecipient.Address, "r@x.y");
}

TEST(Message, NewsGroupsSplitAtCommasOutsideAQuote) {
    TIdMessage message;
    // Blanks after a comma are trimmed, and the empty item between ",," is dropped, which leaves
    // three groups.
    ReadHeader(message, {"Newsgroups: a.b, c.d,,e"});
    EXPECT_EQ(message.NewsGroups.JoinLines(), "a.b\r\nc.d\r\ne\r\n");
    // A comma inside quotes does not split the list, and the quotes stay in the stored entry.
    ReadHeader(message, {"Newsgroups: \"x,y\" z, w"});
    EXPECT_EQ(message.NewsGroups.JoinLines(), "\"x,y\" z\r\nw\r\n");
}

// Lines are appended directly, without a Reset, so the message starts with exactly these four
// fields.
TEST(Message, AFailingFieldKeepsTheEarlierOnesAndPushesNoBoundary) {
    TIdMessage message;
    message.HeaderLines.AppendLine("Content-Type: multipart/mixed; boundary=b");
    message.HeaderLines.AppendLine("Subject: kept");
    message.HeaderLines.AppendLine("To: <x@y> z@w");
    message.HeaderLines.AppendLine("Organization: not reached");
    // Fields are read in order, and the malformed To stops the read. Subject, read before it, is
    // kept, and Organization, after it, is never set.
    EXPECT_TRUE(Raises<EIdEmailParseError>([&] { message.ReadHeaderFields(); }, "@ Outside-Adresse"));
    EXPECT_EQ(message.Subject, "kept");
    EXPECT_EQ(message.Organization, "");
    // The boundary from the earlier Content-Type is not on the stack, so it is pushed only after
    // every field has been read without error.
    EXPECT_EQ(message.BoundaryStack.Count(), 0);
}

TEST(Message, ResetKeepsTheSettingsAndEmptiesTheRest) {
    TIdMessage message;
    // These flags and the encoding are settings that Reset must keep, unlike the content set up
    // below.
    message.NoDecode = message.NoEncode = true;
    message.SetEncoding(TIdMessageEncoding::meUU);
    EXPECT_EQ(message.AttachmentEncoding(), "UUE");
    ReadHeader(message, {"Subject: s", "Content-Type: multipart/mixed; boundary=b"});
    message.Body.AppendLine("body");
    message.Parts.AddText();
    message.ExtraHeaders.AppendLine("X-A: b");
    message.Reset();
    EXPECT_TRUE(message.NoDecode && message.NoEncode);
    EXPECT_EQ(message.Encoding(), TIdMessageEncoding::meUU);
    EXPECT_EQ(message.AttachmentEncoding(), "UUE");
    EXPECT_EQ(message.Subject, "");
    EXPECT_EQ(message.Body.LineCount() + message.Parts.Count() + message.HeaderLines.LineCount() +
                  message.ExtraHeaders.LineCount() + message.BoundaryStack.Count(),
              0);
    // After a Reset the message goes back to using the current time for its date.
    EXPECT_TRUE(message.UseNowForDate());
    message.SetEncoding(TIdMessageEncoding::meMIME);
    // Choosing MIME encoding also sets the attachment encoding to "MIME".
    EXPECT_EQ(message.AttachmentEncoding(), "MIME");
    // An unknown encoder name raises this exception and leaves the previous attachment encoding in
    // place.
    EXPECT_TRUE(
        Raises<EIdException>([&] { message.SetAttachmentEncoding("X"); }, "Botschafts-Encoder nicht gefunden: X"));
    EXPECT_EQ(message.AttachmentEncoding(), "MIME");
}

TEST_F(MessageDate, AMissingDateIsTheLocalOffset) {
    TIdMessage message;
    // A new message uses the current time until a header has been read.
    EXPECT_TRUE(message.UseNowForDate());
    ReadHeader(message, {"Subject: no date"});
    // With no Date field, the zero date is moved from UTC into the +3 zone: 3 / 24 = 0.125.
    // Reading also switches UseNowForDate off.
    EXPECT_DOUBLE_EQ(message.Date, 0.125);
    EXPECT_FALSE(message.UseNowForDate());
    ReadHeader(message, {"Date: not a date at all"});
    // A Date value that cannot be parsed falls back to the same 0.125.
    EXPECT_DOUBLE_EQ(message.Date, 0.125);
    message.SetUseNowForDate(true);
    // Switching back to the current time clears the stored Date to 0.
    EXPECT_EQ(message.Date, 0);
}

TEST_F(MessageDate, ADateIsMovedFromItsZoneToLocalTime) {
    struct TCase {
        const char* value;
        TDateTime expected;
    };
    // Each zone is undone to reach UTC, and then 3 / 24 is added for local time. For example,
    // +0200 gives base − 2/24 + 3/24, which is base plus one hour.
    const TDateTime base = EncodeDateTime(2026, 12, 15, 10, 30, 15);
    const TCase cases[] = {
        {"Tue, 15 Dec 2026 10:30:15 +0200", base - 2.0 / 24 + 3.0 / 24},
        {"15 Dec 2026 10:30:15 -0130", base + 1.5 / 24 + 3.0 / 24},
        {"Tue, 15 dec 26 10:30:15 +0000", base + 3.0 / 24},
        {"Tue, 15 Dec 2026 10:30:15 GMT", base + 3.0 / 24},
        {"Tue, 15 Dec 2026 10:30:15", base + 3.0 / 24},
        {"Tue, 15 Dec 2026 10:30 +0100", EncodeDateTime(2026, 12, 15, 10, 30, 0) - 1.0 / 24 + 3.0 / 24},
    };
    TIdMessage message;
    for (const auto& c : cases) {
        const std::string line = std::string("Date: ") + c.value;
        ReadHeader(message, {line.c_str()});
        EXPECT_NEAR(message.Date, c.expected, 1e-9) << c.value;
    }
    // TDateTime counts days from 30 Dec 1899. 1 Jan 2000 is 36526 days later, and noon adds 0.5.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 12, 0, 0), 36526.5);
}

// A leading day name ends at a comma ahead of the date's first digit,
// whatever it is written with; without one it is a word, perhaps with a
// period. Comments (nested, with quoted characters, left open) count as
// blanks wherever they stand.
TEST_F(MessageDate, CommasAndCommentsOutsideTheDateAreNotTakenForIt) {
    // A −0400 time is moved 4 hours to UTC and then 3 hours to local time, so 20:18 becomes 03:18
    // on 21 April.
    const TDateTime april20 = EncodeDateTime(2001, 4, 20, 20, 18, 0) + 4.0 / 24 + 3.0 / 24;
    // A value that cannot be read gives the zero date moved to local time, as when Date is
    // missing.
    const TDateTime unread = 3.0 / 24;
    const std::pair<const char*, TDateTime> cases[] = {
        {"Fri., 20 Apr 2001 20:18:00 -0400", april20},
        {"Fri.,20 Apr 2001 20:18:00 -0400", april20},
        {"Fri . , 20 Apr 2001 20:18:00 -0400", april20},
        {"Fri. 20 Apr 2001 20:18:00 -0400", april20},
        {"Fri., 20-Apr-01 20:18:00 -0400 (period, two-digit year)", april20},
        {"P\xC3\xA1, 20 Apr 2001 20:18:00 -0400", april20},
        {"Fri.. 20 Apr 2001 20:18:00 -0400", unread},
        {"20 Apr 2001 20:18:00 -0400, EDT", april20},
        {"20 Apr 2001 20:18:00 -0400 (EDT, USA)", april20},
        {"Fri, 20 Apr 2001 20:18:00 -0400 (EDT, USA)", april20},
        {"Fri , 20 Apr 2001 20:18:00 -0400", april20},
        {"Friday 20 Apr 2001 20:18:00 -0400 (a, b)", april20},
        {"Fri, 20 Apr 2001 20:18:00 -0400 (Eastern (daylight, summer) time, USA)", april20},
        {"Fri, 20 Apr 2001 20:18:00 -0400 (paren \\), comma, 1999)", april20},
        {"Fri, 20 Apr 2001 20:18:00 -0400 (left open, 1999", april20},
        {"(sent, 1999) Fri, 20 Apr 2001 20:18:00 -0400", april20},
        {"Fri, 20 Apr 2001 20:18:00 (EDT, USA) -0400", april20},
        {"Fri, 20 Apr 2001 (at, night) 20:18:00 -0400", april20},
        {"20-Apr-01 20:18:00 -0400 (two-digit year, dashes)", april20},
        {"Fri, 20 Apr 2001 20:18 -0400 (no seconds, given)", april20},
        {"20 Apr 2001 20:18:00 (EDT, USA)", EncodeDateTime(2001, 4, 20, 20, 18, 0) + 3.0 / 24},
    };
    // One message is reused; ReadHeader resets it for each value.
    TIdMessage message;
    for (const auto& [value, expected] : cases) {
        const std::string line = std::string("Date: ") + value;
        ReadHeader(message, {line.c_str()});
        EXPECT_NEAR(message.Date, expected, 1e-9) << value;
    }
}

}  // namespace
