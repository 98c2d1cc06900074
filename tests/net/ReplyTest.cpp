/*
 * These tests cover reading multi-line protocol replies through TIdTCPClient into TIdRFCReply,
 * along with the reply object's own setters, parser and CopyTo. ReadReply collects lines until a
 * final line ends the reply and stores the result as LastReply. SendCommand and ReadCheckedReply
 * compare the reply code against the allowed codes and raise EIdProtocolReplyError, which carries
 * the code and the reply text. Blank and kept lines are bounded together, and the error text of a
 * huge reply is shortened while LastReply keeps every line. The network tests drive a
 * ScriptedServer and check both LastReply and what still follows on the wire.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ScriptedServer.h"
#include "base/Exceptions.h"
#include "net/IdRFCReply.h"
#include "net/IdTCPClient.h"

namespace {

using S = ScriptedServer;

// wire is sent as it stands and followed by "NEXT\r\n"; after checks that ReadReply stopped at the
// end of the reply and did not eat that next line.
struct ReplyCase {
    const char* name;
    std::string wire;
    std::string textCode;
    int numericCode;
    std::vector<std::string> lines;
    std::string after;  // the line that must come next
};

std::ostream& operator<<(std::ostream& os, const ReplyCase& c) { return os << c.name; }

class ReadReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReadReplyTest, ReadsOneWholeReply) {
    const auto& c = GetParam();
    ScriptedServer server({S::Send(c.wire + "NEXT\r\n"), S::Close()});
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = server.Port();
    client.OpenConnection();
    client.ReadReply();
    EXPECT_EQ(client.LastReply().TextCode(), c.textCode);
    EXPECT_EQ(client.LastReply().NumericCode(), c.numericCode);
    EXPECT_EQ(client.LastReply().Text().Items(), c.lines);
    EXPECT_EQ(client.ReceiveLine(), c.after);
}

// Blank and whitespace-only lines are dropped and kept lines are trimmed. A "250-x" line inside a
// 220 reply does not end it. A line without a dash as its fourth character ends the reply,
// including "ok" and the three-character "354". Letter codes such as "ABC", "+OK" and "-ERR" give
// numeric code 0, and the closing line matches the code regardless of case.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReadReplyTest,
    ::testing::Values(
        ReplyCase{"MultiLine", "250-a\r\n250-b\r\n250 c\r\n", "250", 250, {"250-a", "250-b", "250 c"}, "NEXT"},
        ReplyCase{"BlankLinesSkippedAndTrimmed",
                  "\r\n  \r\n  220-hi there  \r\n\t\r\n250-x\r\n220 end \r\n",
                  "220",
                  220,
                  {"220-hi there", "250-x", "220 end"},
                  "NEXT"},
        ReplyCase{"EndsAtShortLine", "250-a\r\nok\r\n", "250", 250, {"250-a", "ok"}, "NEXT"},
        ReplyCase{"TerminatorIgnoresCase", "ABC-a\r\nabc b\r\n", "ABC", 0, {"ABC-a", "abc b"}, "NEXT"},
        ReplyCase{"FourCharsWithDashOpensMultiLine", "250-\r\n250 z\r\n", "250", 250, {"250-", "250 z"}, "NEXT"},
        ReplyCase{"ThreeCharsIsWhole", "354\r\n", "354", 354, {"354"}, "NEXT"},
        ReplyCase{"PlusOk", "+OK 2 320\r\n", "+OK", 0, {"+OK 2 320"}, "NEXT"},
        ReplyCase{"MinusErr", "-ERR nope\r\n", "-ERR", 0, {"-ERR nope"}, "NEXT"},
        ReplyCase{"LfOnly", "221 bye\n", "221", 221, {"221 bye"}, "NEXT"}),
    [](const auto& info) { return std::string(info.param.name); });

class ReplyDialogue : public ::testing::Test {
protected:
    // Builds the server from the script and only then connects FClient to its port, so each test
    // must call Start before using FClient.
    void Start(std::vector<ScriptedServer::Step> script) {
        FServer = std::make_unique<ScriptedServer>(std::move(script));
        FClient.Host = "127.0.0.1";
        FClient.Port = FServer->Port();
        FClient.OpenConnection();
    }
    std::unique_ptr<ScriptedServer> FServer;
    TIdTCPClient FClient;
};

TEST_F(ReplyDialogue, AllowedCodePassesAndRefusedCodeRaisesWithTheReply) {
    Start({S::Await(), S::Send("251 forwarded\r\n"), S::Await(), S::Send("550 no such user\r\n"), S::Close()});
    // 251 is in the allowed set, so it is returned. The second command gets 550, and the exception
    // carries that code and the reply text with CR LF after each line.
    EXPECT_EQ(FClient.SendCommand("RCPT TO:<a@b>", {250, 251}), 251);
    try {
        FClient.SendCommand("RCPT TO:<c@d>", {250, 251});
        FAIL();
    } catch (const EIdProtocolReplyError& e) {
        EXPECT_EQ(e.ReplyCode(), 550);
        EXPECT_EQ(e.Message(), "550 no such user\r\n");
    }
    // The refused reply stays the last one.
    EXPECT_EQ(FClient.LastReply().NumericCode(), 550);
    // The server logged both commands, which shows that the refusal came from the reply check,
    // after the command had been sent.
    EXPECT_EQ(FServer->ReceivedLines(), (std::vector<std::string>{"RCPT TO:<a@b>", "RCPT TO:<c@d>"}));
}

TEST_F(ReplyDialogue, MultiLineRefusalCarriesEveryLine) {
    Start({S::Send("554-first\r\n554 second\r\n"), S::Close()});
    const std::int16_t allowed[] = {220};
    try {
        // ReadCheckedReply only reads; the refusal message holds every line of the multi-line
        // reply, each ending in CR LF.
        FClient.ReadCheckedReply(allowed);
        FAIL();
    } catch (const EIdProtocolReplyError& e) {
        EXPECT_EQ(e.ReplyCode(), 554);
        EXPECT_EQ(e.Message(), "554-first\r\n554 second\r\n");
    }
}

TEST_F(ReplyDialogue, MinusOneChecksNothingAndOneCodeChecksThatCode) {
    Start({S::Await(), S::Send("599 odd\r\n"), S::Await(), S::Send("250 ok\r\n"), S::Await(), S::Send("251 x\r\n"),
           S::Close()});
    // -1 accepts any code, so 599 is returned. With 250 as the only allowed code, the second NOOP
    // passes and the third, answered with 251, raises.
    EXPECT_EQ(FClient.SendCommand("NOOP", std::int16_t{-1}), 599);
    EXPECT_EQ(FClient.LastReply().Text().Items(), std::vector<std::string>{"599 odd"});
    EXPECT_EQ(FClient.SendCommand("NOOP", std::int16_t{250}), 250);
    EXPECT_THROW(FClient.SendCommand("NOOP", std::int16_t{250}), EIdProtocolReplyError);
}

TEST_F(ReplyDialogue, ReadFailureKeepsThePreviousReply) {
    Start({S::Send("220 ready\r\n250-partial\r\n"), S::Close()});
    FClient.ReadReply();
    // The second reply is cut off by the close, so the read fails and LastReply still holds the
    // complete 220 reply from before.
    EXPECT_THROW(FClient.ReadReply(), EIdConnClosedGracefully);
    EXPECT_EQ(FClient.LastReply().TextCode(), "220");
    EXPECT_EQ(FClient.LastReply().Text().Items(), std::vector<std::string>{"220 ready"});
}

std::string Repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

struct BoundCase {
    const char* name;
    std::string wire;
    bool tooLong;
};

std::ostream& operator<<(std::ostream& os, const BoundCase& c) { return os << c.name; }

class ReplyBoundTest : public ReplyDialogue, public ::testing::WithParamInterface<BoundCase> {};

// Blank lines before a reply and lines kept in it are bounded, so a server
// cannot keep the client reading, or its memory growing, for ever.
TEST_P(ReplyBoundTest, TooManyLinesOrBytesAreAProtocolError) {
    const auto& c = GetParam();
    Start({S::Send(c.wire), S::Close()});
    if (!c.tooLong) {
        FClient.ReadReply();
        EXPECT_EQ(FClient.LastReply().NumericCode(), 220);
        return;
    }
    try {
        FClient.ReadReply();
        FAIL() << "no error raised";
    } catch (const EIdReplyTooLong& e) {
        EXPECT_EQ(e.Message(),
                  "Max. Antwortl\xE4nge \xFC"
                  "berschritten.");
    }
}

// Each line is 16006 bytes, so no single line trips the line limit. Seventy of them come to about
// 1.1 million bytes, enough to trip the reply's byte bound.
const std::string LongLine = "220-" + std::string(16000, 'w') + "\r\n";

// 4000 whitespace-only lines pass, while 5000 empty lines fail; 4000 kept lines pass, while 5000
// fail. 2100 pairs give 4200 lines, which fail only because blank and kept lines share one count.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyBoundTest,
    ::testing::Values(BoundCase{"SomeThousandBlankLinesPass", Repeated(" \r\n", 4000) + "220 ok\r\n", false},
                      BoundCase{"EndlessBlankLines", Repeated("\r\n", 5000) + "220 ok\r\n", true},
                      BoundCase{"SomeThousandReplyLinesPass", Repeated("220-x\r\n", 4000) + "220 ok\r\n", false},
                      BoundCase{"EndlessMultiLineReply", Repeated("220-x\r\n", 5000) + "220 ok\r\n", true},
                      BoundCase{"BlankAndKeptLinesCountTogether", Repeated("220-x\r\n\r\n", 2100) + "220 ok\r\n", true},
                      BoundCase{"AMegabyteOfLongLines", Repeated(LongLine, 70) + "220 ok\r\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused reply of thousands of lines gives an error box of a few lines.
TEST_F(ReplyDialogue, HugeRefusalShowsItsFirstLinesAndHowManyMoreFollowed) {
    const std::string wide(300, 'v');
    // The reply is 3000 lines: the wide first line, 2998 "554-more" lines, and "554 end". The
    // message shows 20 of them, so 3000 - 20 = 2980 are only counted.
    Start({S::Send("554-" + wide + "\r\n" + Repeated("554-more\r\n", 2998) + "554 end\r\n"), S::Close()});
    const std::int16_t allowed[] = {220};
    try {
        FClient.ReadCheckedReply(allowed);
        FAIL() << "no error raised";
    } catch (const EIdProtocolReplyError& e) {
        EXPECT_EQ(e.ReplyCode(), 554);
        // The 304-character first line is cut to "554-" plus 196 'v's, followed by "...". Then
        // come 19 more lines and a count of the lines left out.
        EXPECT_EQ(e.Message(), "554-" + wide.substr(0, 196) + "...\r\n" + Repeated("554-more\r\n", 19) +
                                   "... (2980 weitere Zeilen)\r\n");
    }
    // The record keeps the whole reply; only the box text is cut.
    EXPECT_EQ(FClient.LastReply().Text().LineCount(), 3000);
}

TEST(ReadNonEmptyLine, GivesUpAfterTheAttemptsWithAnEmptyResult) {
    ScriptedServer server({S::Send("\r\n \r\n\t\r\nlate\r\n"), S::Close()});
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = server.Port();
    client.OpenConnection();
    // The first three lines are empty or whitespace-only, so three attempts give ""; the next call
    // starts fresh and returns "late".
    EXPECT_EQ(client.ReadNonEmptyLine(3), "");
    EXPECT_EQ(client.ReadNonEmptyLine(3), "late");
}

TEST(RFCReply, WritersFollowTheirRules) {
    TIdRFCReply reply;
    // SetNumericCode with 0 or a negative value leaves the text code unchanged. SetTextCode with a
    // non-numeric code gives numeric 0, while SetTextCode("") keeps the previous numeric code of
    // 221.
    reply.SetNumericCode(354);
    EXPECT_EQ(reply.TextCode(), "354");
    reply.SetNumericCode(0);
    EXPECT_EQ(reply.TextCode(), "354");
    EXPECT_EQ(reply.NumericCode(), 0);
    reply.SetNumericCode(-5);
    EXPECT_EQ(reply.TextCode(), "354");
    reply.SetTextCode("+OK");
    EXPECT_EQ(reply.NumericCode(), 0);
    reply.SetNumericCode(221);
    reply.SetTextCode("");
    EXPECT_EQ(reply.NumericCode(), 221);
    EXPECT_EQ(reply.TextCode(), "");
}

TEST(RFCReply, ParseTakesTheTrimmedFourCharacterCode) {
    TIdRFCReply reply;
    TStringList lines;
    reply.ParseReply(lines);
    EXPECT_EQ(reply.TextCode(), "");
    EXPECT_EQ(reply.NumericCode(), 0);
    // The code is the first four characters trimmed: " 25 " becomes "25" and 25. "$1F-" gives
    // "$1F", read as hexadecimal 1F, which is 31. An empty list gives "" and 0.
    lines.AppendLine(" 25 rest");
    reply.ParseReply(lines);
    EXPECT_EQ(reply.TextCode(), "25");
    EXPECT_EQ(reply.NumericCode(), 25);
    lines.Clear();
    lines.AppendLine("$1F-hex");
    reply.ParseReply(lines);
    EXPECT_EQ(reply.TextCode(), "$1F");
    EXPECT_EQ(reply.NumericCode(), 31);
}

TEST(RFCReply, CopyToAnotherReplyOrRefuse) {
    TIdRFCReply source;
    TStringList lines;
    lines.AppendLine("250-a");
    lines.AppendLine("250 b");
    source.ParseReply(lines);
    TIdRFCReply target;
    // CopyTo copies both codes and every line into another TIdRFCReply. A plain TPersistent target
    // raises EConvertError, whose message names both classes.
    source.CopyTo(&target);
    EXPECT_EQ(target.NumericCode(), 250);
    EXPECT_EQ(target.TextCode(), "250");
    EXPECT_EQ(target.Text().Items(), lines.Items());

    TPersistent other;
    try {
        source.CopyTo(&other);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "TIdRFCReply kann nicht zu TPersistent zugewiesen werden");
    }
}

TEST(RFCReply, RaiseReplyErrorAsUsesTheGivenClass) {
    ScriptedServer server({S::Send("421 closing\r\n"), S::Close()});
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = server.Port();
    client.OpenConnection();
    client.ReadReply();
    try {
        // RaiseReplyErrorAs throws the requested exception class, here one that is not a reply
        // error, with LastReply's text as its message.
        client.RaiseReplyErrorAs<EIdConnClosedGracefully>();
        FAIL();
    } catch (const EIdConnClosedGracefully& e) {
        EXPECT_EQ(e.Message(), "421 closing\r\n");
    }
}

}  // namespace
