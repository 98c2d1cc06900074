/*
 * Checks how TIdMessage is written out as mail text. WrittenText serializes a message, and the
 * tests split the result at its first empty line with HeaderOf and BodyOf, then compare
 * CRLF-separated lines. The cases cover multipart layout with fixed boundary texts, 7bit,
 * quoted-printable, base64 and UU bodies, and header building through BuildHeaderLines. They also
 * check that a line break or quote in a value stays inside its header or parameter, that every
 * header or body line beginning with "." gets another dot, and which status and work events
 * TIdMessageWriter reports. Writing must leave the message's own lines as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ByteMixes.h"
#include "CoderTestSupport.h"
#include "ExpectRaises.h"
#include "ScopedEnv.h"
#include "ScratchFile.h"
#include "WriterSupport.h"
#include "base/FixedTexts.h"
#include "base/StrUtils.h"
#include "mime/IdCoderQuotedPrintable.h"
#include "mime/IdHeaderList.h"
#include "mime/IdMessage.h"
#include "mime/IdMessageWriter.h"
#include "net/IdIOHandlerStream.h"

namespace {

using Lines = std::vector<std::string>;

// These are the boundaries the writer is expected to produce. Output is compared with them
// literally, and Mixed is also used for an alternative message with no attachments.
const std::string Mixed = "=_NextPart_2rfkrvqlsadvnqw3nerasdf";
const std::string Alternative = "=_NextPart_2altrfkrvqlsadvnqw3nerasdf";
// This is the outer boundary when text parts sit beside an attachment that has a Content-ID.
const std::string Related = "=_NextPart_2relrfksadvnqrvqlw3nerasdf";
// This line is written between the header's empty line and the first delimiter.
const std::string Preamble = "This is a multi-part message in MIME format";

// A Western locale (Q words in ISO-8859-1) and a zone three hours ahead of
// UTC, so that the written text does not depend on the machine.
class Writer : public ::testing::Test {
protected:
    TScopedEnv FLocale{"LC_ALL", "en_US.UTF-8"};
    TScopedEnv FZone{"TZ", "UTC-3"};

    // Clearing first makes the given lines replace any content set before.
    static void SetLines(TStrings& lines, const Lines& values) {
        lines.Clear();
        for (const auto& value : values) lines.AppendLine(value);
    }
    // The text after the header's empty line.
    static std::string BodyOf(const std::string& text) {
        // If there is no empty line, the body is empty.
        const auto end = text.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : text.substr(end + 4);
    }
    static Lines HeaderOf(const std::string& text) {
        const auto end = text.find("\r\n\r\n");
        // Adding 2 keeps the CRLF that ends the last header line, so CrLfLines returns that line,
        // and drops the empty line after it.
        return CrLfLines(text.substr(0, end + 2));
    }
};

// The lines of one quoted-printable text part behind its delimiter.
Lines TextSection(const std::string& boundary, const std::string& type, const Lines& extraHeaders,
                  const Lines& encoded) {
    // The lines are the delimiter, type, transfer encoding, any extra headers, an empty line, the
    // encoded text, and an empty line that closes the part before the next delimiter.
    Lines lines = {"--" + boundary, "Content-Type: " + type, "Content-Transfer-Encoding: quoted-printable"};
    lines.insert(lines.end(), extraHeaders.begin(), extraHeaders.end());
    lines.push_back("");
    lines.insert(lines.end(), encoded.begin(), encoded.end());
    lines.push_back("");
    return lines;
}

// The pieces are appended in the order given.
Lines Joined(std::initializer_list<Lines> pieces) {
    Lines lines;
    for (const auto& piece : pieces) lines.insert(lines.end(), piece.begin(), piece.end());
    return lines;
}

// ---- The worked example: a Body and one attachment ----

TEST_F(Writer, MixedMessageWithBodyAndAttachmentLineByLine) {
    // The attachment's 13 bytes encode as four full base64 groups plus one byte, giving 20
    // characters with two "=" pads.
    const TScratchFile file("Hello, world!");
    TIdMessage msg;
    SetLines(msg.Body, {"Hello", ".x"});
    // Only the last path component, "b.txt", appears in the name and filename parameters.
    msg.Parts.AddAttachment(file.Path).FileName = "C:\\mail\\b.txt";
    // This is written as 02:04:16 with +0300 because of the fixture's zone.
    msg.Date = EncodeDateTime(2026, 12, 15, 2, 4, 16);

    const std::string text = WrittenText(msg);
    const Lines expected = {
        "Content-Type: multipart/mixed; boundary=\"" + Mixed + "\"",
        "MIME-Version: 1.0",
        "Date: Tue, 15 Dec 2026 02:04:16 +0300",
        "X-Priority: 3",
        "X-Library: Ravenquill 1.0",
        "",
        Preamble,
        "",
        "--" + Mixed,
        "Content-Type: text/plain",
        "Content-Transfer-Encoding: 7bit",
        "",
        "Hello",
        "..x",
        "",
        "--" + Mixed,
        "Content-Type: application/octet-stream;",
        "        name=\"b.txt\"",
        "Content-Transfer-Encoding: base64",
        "Content-Disposition: attachment;",
        "        filename=\"b.txt\"",
        "",
        "SGVsbG8sIHdvcmxkIQ==",
        "",
        "--" + Mixed + "--",
    };
    EXPECT_EQ(CrLfLines(text), expected);
    EXPECT_TRUE(text.ends_with("--\r\n"));
    // The writer stored the attachment's defaults; the Body keeps its lines.
    const auto& attachment = dynamic_cast<TIdAttachment&>(msg.Parts.Items(0));
    // The writer stores the attachment's default transfer, disposition and type on the part
    // itself.
    EXPECT_EQ(attachment.ContentTransfer(), "base64");
    EXPECT_EQ(attachment.ContentDisposition(), "attachment");
    EXPECT_EQ(attachment.ContentType(), "application/octet-stream");
    // The ".x" line was written as "..x", but Body keeps its own line.
    EXPECT_EQ(msg.Body.LineAt(1), ".x");
}

TEST_F(Writer, TwoTextPartsWithoutAttachmentGoInQuotedPrintable) {
    TIdMessage msg;
    // When parts exist, Body is not written at all.
    SetLines(msg.Body, {"not written"});
    // Each byte above 0x7F is written as "=" and two hex digits, and "=" itself becomes "=3D".
    SetLines(msg.Parts.AddText().Body, {"Gr\xFC\xDF"
                                        "e",
                                        "a=b"});
    auto& html = msg.Parts.AddText();
    html.SetContentType("text/html");
    html.ExtraHeaders.AppendLine("X-Part: 2");
    SetLines(html.Body, {"<p>x</p>"});

    const Lines expected = Joined({{Preamble, ""},
                                   TextSection(Mixed, "text/plain", {}, {"Gr=FC=DFe", "a=3Db"}),
                                   TextSection(Mixed, "text/html", {"X-Part: 2"}, {"<p>x</p>"}),
                                   {"--" + Mixed + "--"}});
    const std::string text = WrittenText(msg);
    EXPECT_EQ(CrLfLines(BodyOf(text)), expected);
    // Text parts alone make the message multipart/alternative, even though the boundary has the
    // Mixed text.
    EXPECT_EQ(msg.ContentType, "multipart/alternative; boundary=\"" + Mixed + "\"");
}

TEST_F(Writer, TextPartsBesideAttachmentsFormAnAlternativeBlock) {
    const TScratchFile file("abc");
    TIdMessage msg;
    SetLines(msg.Parts.AddText().Body, {"one"});
    SetLines(msg.Parts.AddText().Body, {"two"});
    auto& attachment = msg.Parts.AddAttachment(file.Path);
    // A Content-ID makes the attachment related, which nests the text parts in an alternative
    // block under the Related boundary.
    attachment.ExtraHeaders.WriteValue("Content-ID", "<a1>");

    // The nested text parts end with two empty lines, and the nested type's boundary parameter is
    // folded onto an indented continuation line.
    const Lines expected = {Preamble,
                            "",
                            "--" + Related,
                            "Content-Type: multipart/alternative; ",
                            "        boundary=\"" + Alternative + "\"",
                            "",
                            "--" + Alternative,
                            "Content-Type: text/plain",
                            "Content-Transfer-Encoding: quoted-printable",
                            "",
                            "one",
                            "",
                            "",
                            "--" + Alternative,
                            "Content-Type: text/plain",
                            "Content-Transfer-Encoding: quoted-printable",
                            "",
                            "two",
                            "",
                            "",
                            "--" + Alternative + "--",
                            "",
                            "--" + Related,
                            "Content-Type: application/octet-stream;",
                            "        name=\"" + NameOfPath(file.Path) + "\"",
                            "Content-Transfer-Encoding: base64",
                            "Content-Disposition: attachment;",
                            "        filename=\"" + NameOfPath(file.Path) + "\"",
                            "Content-ID: <a1>",
                            "",
                            "YWJj",
                            "",
                            "--" + Related + "--"};
    EXPECT_EQ(CrLfLines(BodyOf(WrittenText(msg))), expected);
}

// Even a single text part is written inside a boundary, matching the multipart type the header
// declares.
TEST_F(Writer, OneTextPartWithoutAttachmentIsWrittenAsTheHeaderDeclaresIt) {
    TIdMessage msg;
    SetLines(msg.Parts.AddText().Body, {"only part"});
    const std::string text = WrittenText(msg);
    EXPECT_EQ(msg.ContentType, "multipart/alternative; boundary=\"" + Mixed + "\"");
    const Lines expected =
        Joined({{Preamble, ""}, TextSection(Mixed, "text/plain", {}, {"only part"}), {"--" + Mixed + "--"}});
    EXPECT_EQ(CrLfLines(BodyOf(text)), expected);
}

TEST_F(Writer, AttachmentTypeStaysEmptyUnlessTheEncodingIsExactlyBase64) {
    const TScratchFile file("");
    TIdMessage msg;
    // "BASE64" differs in case from "base64", so no default content type is set for the
    // attachment.
    msg.Parts.AddAttachment(file.Path).SetContentTransfer("BASE64");
    const Lines body = CrLfLines(BodyOf(WrittenText(msg)));
    ASSERT_GE(body.size(), 11u);
    EXPECT_EQ(body[4], "Content-Transfer-Encoding: 7bit") << "the Body section is written even when Body is empty";
    EXPECT_EQ(body[7], "--" + Mixed);
    EXPECT_EQ(body[8], "Content-Type: ;");
    EXPECT_EQ(body[10], "Content-Transfer-Encoding: BASE64");
}

TEST_F(Writer, UUMessageWritesBodyThenEachBlockWithoutBoundaries) {
    const TScratchFile first("abc");
    const TScratchFile second("");
    TIdMessage msg;
    // UU encoding writes no MIME structure: the Body comes first, then each attachment as a
    // begin/end block.
    msg.SetEncoding(TIdMessageEncoding::meUU);
    SetLines(msg.Body, {"See the files."});
    msg.Parts.AddAttachment(first.Path).FileName = "a.txt";
    msg.Parts.AddAttachment(second.Path).FileName = "b.txt";
    const std::string text = WrittenText(msg);
    // "#86)C" holds the 3 bytes of "abc", and its first character encodes the length 3. The "`"
    // line is the zero-length line that ends the data, so the empty file gives only that line.
    EXPECT_EQ(CrLfLines(BodyOf(text)), (Lines{"See the files.", "", "begin 660 a.txt", "#86)C", "`", "end", "",
                                              "begin 660 b.txt", "`", "end", ""}));
    for (const auto& line : HeaderOf(text)) EXPECT_FALSE(line.starts_with("Content-Type")) << line;
}

TEST_F(Writer, UUMessageWithTextPartsOrRelatedAttachmentsIsRefusedBeforeAnythingIsWritten) {
    const char* const Refusal = FixedTexts::UUOnlyBodyAndAttachments;
    EXPECT_EQ(std::string(Refusal), "Ung\xFCltige Codierung. UU gestattet nur Rumpf und Anlage");
    // Both a text part and a related attachment (one with a Content-ID) are refused.
    for (bool related : {false, true}) {
        TIdMessage msg;
        msg.SetEncoding(TIdMessageEncoding::meUU);
        if (related)
            msg.Parts.AddAttachment("x").ExtraHeaders.WriteValue("Content-ID", "<1>");
        else
            msg.Parts.AddText();
        TMemoryStream out;
        EXPECT_TRUE(Raises<EIdMessageException>([&] { WriteMessageToStream(msg, out); }, Refusal));
        // The check happens before any output, so the stream stays empty.
        EXPECT_EQ(out.Size(), 0);
    }
}

// ---- Header lines ----

TEST_F(Writer, MessageWithoutPartsOrCharsetHasNoMIMEHeaders) {
    TIdMessage msg;
    // A display name containing a blank is written in quotes.
    msg.From.SetText("Ann Lee <ann@example.org>");
    msg.Recipients.ParseAddressList("bob@example.org, \"Lee, Ann\" <lee@example.org>");
    msg.Subject = "Hello";
    SetLines(msg.Body, {"line", ".", "..x"});
    const std::string text = WrittenText(msg);
    const Lines header = HeaderOf(text);
    ASSERT_GE(header.size(), 6u);
    EXPECT_EQ(header[0], "From: \"Ann Lee\" <ann@example.org>");
    EXPECT_EQ(header[1], "Subject: Hello");
    EXPECT_EQ(header[2], "To: bob@example.org, \"Lee, Ann\" <lee@example.org>");
    for (const auto& line : header)
        EXPECT_FALSE(line.starts_with("MIME-Version") || line.starts_with("Content")) << line;
    // Body lines beginning with "." get another dot.
    EXPECT_EQ(CrLfLines(BodyOf(text)), (Lines{"line", "..", "...x"}));
}

TEST_F(Writer, CharsetParameterJoinsTheContentTypeAgainOnEveryBuild) {
    TIdMessage msg;
    msg.CharSet = "windows-1251";
    // Each build appends the charset parameter to ContentType again. The first build gives it
    // once; the second gives it twice, folded after ";" onto a TAB-led line.
    TIdHeaderList first = msg.BuildHeaderLines();
    EXPECT_EQ(first.ReadValue("Content-Type"), "charset=\"windows-1251\"");
    TIdHeaderList second = msg.BuildHeaderLines();
    EXPECT_EQ(second.ReadValue("Content-Type"), "charset=\"windows-1251\"; charset=\"windows-1251\"");
    EXPECT_EQ(second.LineAt(0), "Content-Type: charset=\"windows-1251\";");
    EXPECT_EQ(second.LineAt(1), "\tcharset=\"windows-1251\"");
}

TEST_F(Writer, EightBitNamesAndSubjectsAreEncodedWords) {
    TIdMessage msg;
    msg.From.Name = "Jos\xE9 (home)";
    msg.From.Address = "jose@example.org";
    msg.Recipients.AddItem().Name = "Ren\xE9";
    msg.Recipients.ItemAt(0).Address = "rene@example.org";
    msg.Subject = "Ol\xE1 mundo";
    msg.Organization = "\xC4rzte";
    // Under the fixture's locale, 8-bit text becomes Q encoded words in ISO-8859-1. A blank
    // becomes "_" and parentheses become =28 and =29, and in Subject only the word holding the
    // 8-bit byte is encoded.
    TIdHeaderList header = msg.BuildHeaderLines();
    EXPECT_EQ(header.ReadValue("From"), "=?ISO-8859-1?Q?Jos=E9_=28home=29?= <jose@example.org>");
    EXPECT_EQ(header.ReadValue("To"), "=?ISO-8859-1?Q?Ren=E9?= <rene@example.org>");
    EXPECT_EQ(header.ReadValue("Subject"), "=?ISO-8859-1?Q?Ol=E1?= mundo");
    EXPECT_EQ(header.ReadValue("Organization"), "=?ISO-8859-1?Q?=C4rzte?=");

    // The handler may change all three settings.
    msg.OnInitializeISO = [](TTransfer& transfer, char& encoding, std::string& charset) {
        transfer = TTransfer::bit8;
        encoding = 'B';
        charset = "windows-1251";
    };
    header = msg.BuildHeaderLines();
    EXPECT_EQ(header.ReadValue("Subject"), "=?windows-1251?B?T2zh?= mundo");
}

TEST_F(Writer, KeptHeaderLinesComeFirstAndBuiltOnesReplaceTheirNamesInPlace) {
    TIdMessage msg;
    // Kept HeaderLines go first. The built Subject takes the place of "subject: old" and its
    // continuation line, matched regardless of case, while X-Old stays where it was.
    SetLines(msg.HeaderLines, {"Message-Id: <1@x>", "subject: old", " continued", "X-Old: y"});
    msg.Subject = "new";
    msg.Priority = TIdMessagePriority::mpHighest;
    SetLines(msg.ExtraHeaders, {"X-Old: again", "X-Extra: 1"});
    msg.NewsGroups.AppendLine("a.b");
    msg.NewsGroups.AppendLine("c d");
    TIdHeaderList header = msg.BuildHeaderLines();
    ASSERT_GE(header.LineCount(), 4);
    EXPECT_EQ(header.LineAt(0), "Message-Id: <1@x>");
    EXPECT_EQ(header.LineAt(1), "Subject: new");
    EXPECT_EQ(header.LineAt(2), "X-Old: y");
    // Newsgroups are joined with commas, and an entry containing a blank is quoted.
    EXPECT_EQ(header.ReadValue("Newsgroups"), "a.b,\"c d\"");
    EXPECT_EQ(header.ReadValue("X-Priority"), "1");
    // ExtraHeaders come last and are kept even when a name repeats a kept header.
    EXPECT_EQ(header.LineAt(header.LineCount() - 2), "X-Old: again");
    EXPECT_EQ(header.LineAt(header.LineCount() - 1), "X-Extra: 1");
}

TEST_F(Writer, PriorityIsItsOrdinalPlusOne) {
    // The ordinal is written plus one, with no wrap: 255 gives "256", although reading "256"
    // stores 255.
    const std::pair<int, std::string> cases[] = {{0, "1"}, {2, "3"}, {4, "5"}, {255, "256"}};
    for (const auto& [ordinal, expected] : cases) {
        TIdMessage msg;
        msg.Priority = static_cast<TIdMessagePriority>(ordinal);
        EXPECT_EQ(msg.BuildHeaderLines().ReadValue("X-Priority"), expected) << ordinal;
    }
}

TEST_F(Writer, DateIsTheSetDateOrTheTimeOfTheBuild) {
    TIdMessage msg;
    // Setting Date switches UseNowForDate off.
    msg.Date = 0.125;  // what a message read without a "Date" header holds here
    EXPECT_FALSE(msg.UseNowForDate());
    // 0.125 of a day is 03:00 on 30 Dec 1899, written with the local +0300.
    EXPECT_EQ(msg.BuildHeaderLines().ReadValue("Date"), "Sat, 30 Dec 1899 03:00:00 +0300");
    msg.Date = -1.25;  // before that day the time of day counts without its sign
    // The whole-day part −1 gives 29 Dec, and the fraction 0.25 counts as 06:00.
    EXPECT_EQ(msg.BuildHeaderLines().ReadValue("Date"), "Fri, 29 Dec 1899 06:00:00 +0300");
    msg.Date = EncodeDateTime(2024, 2, 29, 23, 59, 59);
    EXPECT_EQ(msg.BuildHeaderLines().ReadValue("Date"), "Thu, 29 Feb 2024 23:59:59 +0300");

    // From here the date is taken when the header is built.
    msg.SetUseNowForDate(true);
    // The time of the build, to the second it was built in.
    const std::string before = FormatMailDate(CurrentDateTime());
    const std::string now = msg.BuildHeaderLines().ReadValue("Date");
    const std::string after = FormatMailDate(CurrentDateTime());
    // The build may fall on either side of a second boundary, so either bracketing text is
    // accepted.
    EXPECT_TRUE(now == before || now == after) << now << " between " << before << " and " << after;
    EXPECT_TRUE(now.ends_with(" +0300")) << now;
}

TEST_F(Writer, HeaderOnlyWritesTheHeaderAndItsEmptyLine) {
    TIdMessage msg;
    msg.Subject = "s";
    SetLines(msg.Body, {"body"});
    // The true argument writes only the header block.
    const std::string text = WrittenText(msg, true);
    // The header ends with its last built line and the empty line, and nothing of the body
    // follows.
    EXPECT_TRUE(text.ends_with("X-Library: Ravenquill 1.0\r\n\r\n")) << text;
    EXPECT_EQ(text.find("body"), std::string::npos);
}

// ---- Line breaks and quotes cannot leave their header ----

// Deliberately differs from the original program: a bare CR or LF in a header value stays inside that header.
TEST_F(Writer, ALineBreakInAHeaderValueStaysInsideItsHeader) {
    TIdMessage msg;
    // A bare LF or CR inside a value turns what follows into a continuation line that starts with
    // a blank. So " Bcc: y" appears, but no line starts with "Bcc".
    msg.Subject = "x\nBcc: y";
    msg.Organization = "o\rX-Injected: 1";
    SetLines(msg.ExtraHeaders, {"X-A: 1\r\nX-Injected: 2"});
    const Lines header = HeaderOf(WrittenText(msg));
    for (const auto& line : header) {
        EXPECT_FALSE(line.starts_with("Bcc") || line.starts_with("X-Injected")) << line;
        // No written header line may keep a CR or LF inside it.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << Escaped(line);
    }
    EXPECT_NE(std::find(header.begin(), header.end(), " Bcc: y"), header.end());
}

// Deliberately differs from the original program: quoted parameters escape quotes and backslashes.
TEST_F(Writer, AttachmentNamesCannotLeaveTheirQuotes) {
    const TScratchFile file("abc");
    TIdMessage msg;
    // A quote inside the name is written as \" so the parameter cannot end early.
    msg.Parts.AddAttachment(file.Path).FileName = "a\"; x=\"b.txt";
    auto& second = msg.Parts.AddAttachment(file.Path);
    second.FileName = "c\nX-Injected: 1";
    const Lines body = CrLfLines(BodyOf(WrittenText(msg)));
    const auto has = [&](const std::string& line) { return std::find(body.begin(), body.end(), line) != body.end(); };
    EXPECT_TRUE(has(R"(        name="a\"; x=\"b.txt")"));
    EXPECT_TRUE(has(R"(        filename="a\"; x=\"b.txt")"));
    // A line break in the name continues the parameter's header line.
    EXPECT_TRUE(has("        name=\"c"));
    EXPECT_TRUE(has(" X-Injected: 1\""));
    EXPECT_FALSE(has("X-Injected: 1\""));
}

// ---- Dot-stuffing of every written body line ----

struct StuffCase {
    // The name is only printed, through operator<<.
    const char* name;
    // This mutates a fresh message before it is written.
    std::function<void(TIdMessage&)> setUp;
    Lines expectedBody;
};

// This lets gtest print a case by its name instead of its bytes.
std::ostream& operator<<(std::ostream& os, const StuffCase& c) { return os << c.name; }

class DotStuffing : public Writer, public ::testing::WithParamInterface<StuffCase> {};

// Deliberately differs from the original program: every written body line beginning with "." gets another.
TEST_P(DotStuffing, EveryBodyLineBeginningWithADotGetsAnotherAndTheMessageStaysAsItWas) {
    // The parameter holds the case under test.
    const auto& c = GetParam();
    TIdMessage msg;
    // A fixed date keeps the Date line identical between the two writes compared below.
    msg.Date = 1;
    c.setUp(msg);
    const std::string first = WrittenText(msg);
    EXPECT_EQ(CrLfLines(BodyOf(first)), c.expectedBody);
    // A second write must give the same bytes, so the stuffing works on copies and never on the
    // message's lines.
    EXPECT_EQ(Escaped(WrittenText(msg)), Escaped(first)) << "writing again gives the same bytes";
}

// This does the same as Writer::SetLines, which is protected and so cannot be reached from the
// case lambdas.
void SetBody(TStrings& body, const Lines& lines) {
    body.Clear();
    for (const auto& line : lines) body.AppendLine(line);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, DotStuffing,
    ::testing::Values(StuffCase{"Body lines",
                                [](TIdMessage& m) {
                                    // "." becomes ".." and "..x" becomes "...x", while "a." is
                                    // left alone because its dot is not at the start.
                                    SetBody(m.Body, {".", "..x", "a.", ""});
                                },
                                {"..", "...x", "a.", ""}},
                      StuffCase{"raw NoEncode body",
                                [](TIdMessage& m) {
                                    // NoEncode writes the raw HeaderLines and Body, yet the body's
                                    // lone "." is still stuffed.
                                    m.NoEncode = true;
                                    SetBody(m.HeaderLines, {"Subject: raw"});
                                    SetBody(m.Body, {".", "x"});
                                },
                                {"..", "x"}},
                      StuffCase{"a bare LF inside a Body line starts a line too",
                                [](TIdMessage& m) { SetBody(m.Body, {"a\n.\rb"}); },
                                {"a\n..\rb"}},
                      StuffCase{
                          "text part not in quoted-printable",
                          [](TIdMessage& m) {
                              // This 7bit text part is written as plain lines and stuffed. The
                              // second, default part is quoted-printable and empty.
                              m.Parts.AddText().SetContentTransfer("7bit");
                              SetBody(dynamic_cast<TIdText&>(m.Parts.Items(0)).Body, {".", ".x"});
                              m.Parts.AddText();
                          },
                          {Preamble, "", "--" + Mixed, "Content-Type: text/plain", "Content-Transfer-Encoding: 7bit",
                           "", "..", "..x", "", "--" + Mixed, "Content-Type: text/plain",
                           "Content-Transfer-Encoding: quoted-printable", "", "", "--" + Mixed + "--"}},
                      StuffCase{"quoted-printable lines, also after a soft break",
                                [](TIdMessage& m) {
                                    // The encoder soft-breaks after the 72 x's, so ".y" starts the
                                    // next encoded line and is stuffed there.
                                    SetBody(m.Parts.AddText().Body, {".", std::string(72, 'x') + ".y"});
                                },
                                {Preamble, "", "--" + Mixed, "Content-Type: text/plain",
                                 "Content-Transfer-Encoding: quoted-printable", "", "..", std::string(72, 'x') + "=",
                                 "..y", "", "--" + Mixed + "--"}}));

struct HeaderStuffCase {
    const char* name;
    std::function<void(TIdMessage&)> setUp;
    // When true, only the header block is written.
    bool headerOnly;
    // These are compared with the lines directly after "X-Before: 1".
    Lines stuffed;  // the header lines as written, each after a line "X-Before: 1"
};

std::ostream& operator<<(std::ostream& os, const HeaderStuffCase& c) { return os << c.name; }

class HeaderDotStuffing : public Writer, public ::testing::WithParamInterface<HeaderStuffCase> {};

// A header line "." would end the data on an SMTP connection as surely as a
// body line: everything the header block holds is stuffed too.
TEST_P(HeaderDotStuffing, EveryHeaderLineBeginningWithADotGetsAnother) {
    const auto& c = GetParam();
    TIdMessage msg;
    msg.Date = 1;
    c.setUp(msg);
    const std::string extraBefore = msg.ExtraHeaders.JoinLines();
    const std::string text = WrittenText(msg, c.headerOnly);
    const Lines header = HeaderOf(text);
    const auto before = std::find(header.begin(), header.end(), "X-Before: 1");
    ASSERT_NE(before, header.end()) << Escaped(text);
    ASSERT_GE(static_cast<std::size_t>(header.end() - before), c.stuffed.size() + 1) << Escaped(text);
    // Only the lines right after the marker are compared, so lines built before it do not matter.
    EXPECT_EQ(Lines(before + 1, before + 1 + static_cast<std::ptrdiff_t>(c.stuffed.size())), c.stuffed);
    const Lines all = CrLfLines(text);
    // No line anywhere in the text may be a lone ".".
    EXPECT_EQ(std::find(all.begin(), all.end(), "."), all.end()) << Escaped(text);
    // Stuffing must not change the message's ExtraHeaders.
    EXPECT_EQ(msg.ExtraHeaders.JoinLines(), extraBefore) << "the message keeps its own lines";
}

INSTANTIATE_TEST_SUITE_P(
    Writers, HeaderDotStuffing,
    ::testing::Values(HeaderStuffCase{"AnExtraHeaderLineThatIsADotAlone",
                                      [](TIdMessage& m) {
                                          SetBody(m.ExtraHeaders, {"X-Before: 1", ".", "X-After: 2"});
                                      },
                                      false,
                                      {"..", "X-After: 2"}},
                      HeaderStuffCase{"ExtraHeadersWrittenAsTheHeaderAlone",
                                      [](TIdMessage& m) {
                                          SetBody(m.ExtraHeaders, {"X-Before: 1", ".", ".x: y"});
                                      },
                                      true,
                                      {"..", "..x: y"}},
                      HeaderStuffCase{"ALineBreakInAnExtraHeaderFollowedByADot",
                                      [](TIdMessage& m) {
                                          // The embedded CRLF splits the value into a continuation
                                          // line " .", and the dot before it is stuffed to "..".
                                          SetBody(m.ExtraHeaders, {"X-Before: 1", ".\r\n."});
                                      },
                                      false,
                                      {"..", " ."}},
                      HeaderStuffCase{"RawHeaderLinesOfNoEncode",
                                      [](TIdMessage& m) {
                                          m.NoEncode = true;
                                          SetBody(m.HeaderLines, {"X-Before: 1", ".", "..two"});
                                          SetBody(m.Body, {"body"});
                                      },
                                      false,
                                      {"..", "...two"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Deliberately differs from the original program: every written body line beginning with "." gets another.
TEST_F(Writer, UUELineOfFourteenBytesBeginsWithADotAndIsStuffed) {
    // UU lines carry 45 bytes each, so the second line carries 14. Its length character is 32 +
    // 14, which is ".", so that line begins with a dot and must be stuffed.
    const std::string bytes = MixBytes(45 + 14);
    const TScratchFile file(bytes);
    TIdMessage msg;
    msg.SetEncoding(TIdMessageEncoding::meUU);
    msg.Parts.AddAttachment(file.Path).FileName = "f";
    const Lines body = CrLfLines(BodyOf(WrittenText(msg)));
    // The seven lines are the empty Body, the begin line, two data lines, "`", "end" and a closing
    // empty line.
    ASSERT_EQ(body.size(), 7u);
    EXPECT_EQ(body[3].substr(0, 2), "..");
    TIdDecoderUUE decoder;
    TMemoryStream out;
    decoder.DecodeToStream(body[2], out);
    // The stuffed dot is dropped before decoding, and the two lines must give back the original
    // bytes.
    decoder.DecodeToStream(body[3].substr(1), out);
    EXPECT_EQ(out.Data(), bytes);
}

// ---- Quoted-printable: every line keeps its own line break ----

TEST_F(Writer, QuotedPrintableLinesOfEveryLengthDecodeToTheirText) {
    TIdMessage msg;
    auto& part = msg.Parts.AddText();
    Lines lines;
    // Lengths from 61 to 151 cross the 76-character limit at every position. An odd n ends in a
    // blank that must be encoded at the end of its line, and an even n ends in an 8-bit byte.
    for (std::size_t n = 60; n <= 150; ++n) lines.push_back(std::string(n, 'a') + (n % 2 ? " " : "\xE9"));
    // Longer than the encoder's 8192-byte chunk, the final blank or TAB its
    // last byte: the line break after it comes with the next chunk.
    lines.push_back(std::string(8191, 'b') + " ");
    lines.push_back(std::string(8191, 'c') + "\t");
    SetLines(part.Body, lines);
    // The part's body starts at index 6, after the preamble, its blank line, the delimiter, two
    // headers and an empty line. The last two lines are the closing empty line and the final
    // delimiter.
    const Lines body = CrLfLines(BodyOf(WrittenText(msg)));
    // Between the part's empty line and its closing empty line.
    ASSERT_GT(body.size(), 9u);
    std::string encoded;
    for (std::size_t i = 6; i < body.size() - 2; ++i) {
        // Each written line, soft break included, is at most 76 characters.
        EXPECT_LE(body[i].size(), 76u) << i;
        EXPECT_EQ(body[i].find_first_of("\r\n"), std::string::npos) << Escaped(body[i]);
        encoded += body[i] + "\r\n";
    }
    TIdDecoderQuotedPrintable decoder;
    TMemoryStream out;
    // The lines are decoded one at a time with their own CRLF, and they must give back each source
    // line followed by CRLF.
    for (const auto& line : CrLfLines(encoded)) decoder.DecodeToStream(line + "\r\n", out);
    std::string expected;
    for (const auto& line : lines) expected += line + "\r\n";
    EXPECT_EQ(Escaped(out.Data()), Escaped(expected));
}

// ---- Work, status, failures ----

TEST_F(Writer, StatusTextsAndOneWorkSpanAlsoWhenAnAttachmentCannotBeRead) {
    const TScratchFile file("abc");
    TIdMessage msg;
    msg.Parts.AddText();
    msg.Parts.AddText();
    msg.Parts.AddAttachment(file.Path);
    msg.Parts.AddAttachment("/nonexistent-rvq/gone.bin");
    TMemoryStream out;
    TIdTCPConnection connection;
    // The handler has no input stream and writes into out.
    connection.SetIOHandler(std::make_unique<TIdIOHandlerStream>(nullptr, &out));
    TIdMessageWriter writer(connection);
    Lines events;
    writer.OnStatus = [&](const std::string& text) { events.push_back(text); };
    writer.OnWorkBegin = [&](TWorkMode, std::int64_t) { events.push_back("begin"); };
    writer.OnWorkEnd = [&](TWorkMode) { events.push_back("end"); };
    // The missing attachment raises when it is opened, after the earlier parts have been written.
    EXPECT_THROW(writer.WriteMessage(msg, false), EFOpenError);
    // Work begins once, one status text comes per part, and the work end still arrives although
    // the write failed.
    EXPECT_EQ(events, (Lines{"begin", "Text wird codiert", "Text wird codiert", "Anlage wird codiert",
                             "Anlage wird codiert", "end"}));
    EXPECT_NE(out.Data().find("YWJj\r\n"), std::string::npos) << "what was written stays written";
}

TEST_F(Writer, JapaneseBodyGoesOutInISO2022JP) {
    const TScopedEnv japanese{"LC_ALL", "ja_JP.UTF-8"};
    TIdMessage msg;
    // The Japanese locale converts the body to ISO-2022-JP. The dot at the start of the second
    // line is still doubled, ahead of the escape sequence.
    SetLines(msg.Body, {"\x93\xFA\x96\x7B", ".\x93\xFA"});
    EXPECT_EQ(Escaped(BodyOf(WrittenText(msg))), Escaped("\x1B$BF|K\\\x1B(B\r\n..\x1B$BF|\x1B(B\r\n"));
}

}  // namespace
