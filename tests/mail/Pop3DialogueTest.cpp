#include <gtest/gtest.h>

#include <memory>

#include "ExpectRaises.h"
#include "RecordingLog.h"
#include "ScriptedServer.h"
#include "ShortTimeouts.h"
#include "base/Exceptions.h"
#include "base/ScopeExit.h"
#include "mail/Pop3Dialogue.h"
#include "net/IdTCPClient.h"

namespace {

using S = ScriptedServer;

// Greeting, USER, PASS and the given STAT reply, all accepted (a retrieval
// reply that follows carries the message text with it).
std::vector<std::string> LoggedIn(const std::string& stat) {
    return {"+OK POP3 ready\r\n", "+OK\r\n", "+OK Logged in.\r\n", stat};
}

TFetchRequest LoginAnn() {
    TFetchRequest request;
    request.Login = "ann";
    request.Password = "pw!";
    return request;
}

// Runs the dialogue the way the receive button does: every finished message
// becomes a row, and the connection is closed afterwards, whatever happened.
class Pop3Dialogue : public ::testing::Test {
protected:
    void Run(std::vector<ScriptedServer::Step> script) {
        FServer = std::make_unique<ScriptedServer>(std::move(script));
        Request.Server = "127.0.0.1";
        Request.Port = FServer->Port();
        const TScopeExit close([this] { Client.CloseConnection(); });
        RunPop3Dialogue(
            Client, Request, Log, [this](TFetchedMail&& mail) { Rows.push_back(std::move(mail)); }, Limits);
    }
    std::vector<std::string> SentLines() { return FServer->ReceivedLines(); }

    // A read that the dialogue must not make fails the test instead of
    // hanging it.
    ShortTimeouts Timeouts{5000, 5000};
    TFetchRequest Request = LoginAnn();
    TFetchLimits Limits;
    TIdTCPClient Client;
    RecordingLog Log;
    std::vector<TFetchedMail> Rows;

private:
    std::unique_ptr<ScriptedServer> FServer;
};

TEST_F(Pop3Dialogue, FetchesEveryMessageWithItsRawTextAndSendsNoQuit) {
    auto replies = LoggedIn("+OK 2 320\r\n");
    replies.push_back(
        "+OK 120 octets\r\n"
        "Return-Path: <ann@example.test>\r\nFrom: Ann <ann@example.test>\r\nTo: bob@example.test\r\n"
        "Subject: first\r\n\r\nbody\r\n..\r\n..leading\r\n. \r\n\r\nstray\rcr\r\nlf only\n.\r\n");
    replies.push_back("+OK 60 octets\r\nSubject: second\r\n\r\nno sender\r\n.\r\n");
    Run(S::Replies(replies));

    ASSERT_EQ(Rows.size(), 2u);
    EXPECT_EQ(Rows[0].From, "Ann <ann@example.test>");
    EXPECT_EQ(Rows[0].To, "bob@example.test");
    EXPECT_EQ(Rows[0].Subject, "first");
    EXPECT_EQ(Rows[0].RawText,
              "Return-Path: <ann@example.test>\r\nFrom: Ann <ann@example.test>\r\nTo: bob@example.test\r\n"
              "Subject: first\r\n\r\nbody\r\n..\r\n..leading\r\n. \r\n\r\nstray\rcr\r\nlf only\r\n.\r\n");
    EXPECT_EQ(Rows[1].From, "");
    EXPECT_EQ(Rows[1].To, "");
    EXPECT_EQ(Rows[1].Subject, "second");
    EXPECT_EQ(Rows[1].RawText, "Subject: second\r\n\r\nno sender\r\n.\r\n");

    EXPECT_EQ(SentLines(), (std::vector<std::string>{"USER ann", "PASS pw!", "STAT", "RETR 1", "RETR 2"}));
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"< +OK POP3 ready", "> USER ann", "< +OK", "> PASS ***",
                                                   "< +OK Logged in.", "> STAT", "< +OK 2 320", "> RETR 1",
                                                   "< +OK 120 octets", "> RETR 2", "< +OK 60 octets"}));
}

TEST_F(Pop3Dialogue, LowerCasePositiveRepliesAreAccepted) {
    Run(S::Replies({"+ok hi\r\n", "+ok\r\n", "+Ok\r\n", "+oK 1 30\r\n", "+ok\r\nTo: x@y\r\n.\r\n"}));
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Rows[0].To, "x@y");
}

struct CountCase {
    const char* name;
    std::string stat;
    int retrieved;           // messages the server holds ready
    std::string conversion;  // the conversion error's text, when one is raised
};

std::ostream& operator<<(std::ostream& os, const CountCase& c) { return os << c.name; }

class Pop3MessageCount : public Pop3Dialogue, public ::testing::WithParamInterface<CountCase> {};

TEST_P(Pop3MessageCount, ReadsTheCountFromTheStatReply) {
    const auto& c = GetParam();
    auto replies = LoggedIn(c.stat);
    for (int n = 1; n <= c.retrieved; ++n) replies.push_back("+OK\r\nSubject: " + std::to_string(n) + "\r\n.\r\n");
    if (c.conversion.empty()) {
        Run(S::Replies(replies));
    } else {
        EXPECT_TRUE(Raises<EConvertError>([&] { Run(S::Replies(replies)); }, c.conversion));
    }
    std::vector<std::string> expected = {"USER ann", "PASS pw!", "STAT"};
    for (int n = 1; n <= c.retrieved; ++n) expected.push_back("RETR " + std::to_string(n));
    EXPECT_EQ(SentLines(), expected);
    ASSERT_EQ(Rows.size(), static_cast<std::size_t>(c.retrieved));
    for (int n = 1; n <= c.retrieved; ++n) EXPECT_EQ(Rows[static_cast<std::size_t>(n - 1)].Subject, std::to_string(n));
}

INSTANTIATE_TEST_SUITE_P(
    StatReplies, Pop3MessageCount,
    ::testing::Values(CountCase{"Zero", "+OK 0 0\r\n", 0, ""}, CountCase{"StatusWordAlone", "+OK\r\n", 0, ""},
                      CountCase{"Three", "+OK 3 999\r\n", 3, ""},
                      CountCase{"Negative", "+OK -2 0\r\n", 0, "'-2' ist kein g\xFCltiger Integerwert"},
                      CountCase{"Hexadecimal", "+OK $2 70\r\n", 2, ""},
                      CountCase{"NoSizeAfterTheCount", "+OK 3\r\n", 0, "'' ist kein g\xFCltiger Integerwert"},
                      CountCase{"NotANumber", "+OK two 70\r\n", 0, "'two' ist kein g\xFCltiger Integerwert"}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeaderCase {
    const char* name;
    std::string message;
    std::string from;
    std::string to;
    std::string subject;
};

std::ostream& operator<<(std::ostream& os, const HeaderCase& c) { return os << c.name; }

class Pop3HeaderValues : public Pop3Dialogue, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(Pop3HeaderValues, TakesTheLastMatchingLineTrimmed) {
    const auto& c = GetParam();
    auto replies = LoggedIn("+OK 1 100\r\n");
    replies.push_back("+OK\r\n" + c.message + ".\r\n");
    Run(S::Replies(replies));
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Rows[0].From, c.from);
    EXPECT_EQ(Rows[0].To, c.to);
    EXPECT_EQ(Rows[0].Subject, c.subject);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, Pop3HeaderValues,
    ::testing::Values(
        HeaderCase{"BodyLineInAnyCaseWins", "Subject: head\r\nFrom: a@x\r\n\r\nsUbJeCt: from the body\r\n", "a@x", "",
                   "from the body"},
        HeaderCase{"UpperCaseNameAndBlanksAround", "SUBJECT:   spaced text \t\r\nFROM:b@y\r\n", "b@y", "",
                   "spaced text"},
        HeaderCase{"OnlyLinesBeginningWithTheWord",
                   "To: a@x, b@y\r\nReply-To: r@z\r\nIn-Reply-To: q\r\nFromage: brie\r\n", "", "a@x, b@y", ""},
        HeaderCase{"FoldedValueKeepsItsFirstLine", "Subject: first part\r\n second part\r\n", "", "", "first part"},
        HeaderCase{"EncodedWordsStayEncoded", "Subject: =?utf-8?B?0J/RgNC40LLQtdGC?=\r\n", "", "",
                   "=?utf-8?B?0J/RgNC40LLQtdGC?="},
        HeaderCase{"NoSuchLines", "X-Other: 1\r\n\r\nbody\r\n", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::vector<std::string> replies;  // the last one refuses
    std::string message;
    std::vector<std::string> sent;
    std::size_t rows;
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.name; }

class Pop3Refusal : public Pop3Dialogue, public ::testing::WithParamInterface<RefusalCase> {};

// A negative reply is an error the user sees, never an empty mailbox; the
// rows fetched before it stay, and the reply is not logged.
TEST_P(Pop3Refusal, RaisesTheReplyAndKeepsEarlierRows) {
    const auto& c = GetParam();
    EXPECT_TRUE(Raises<EIdProtocolReplyError>([&] { Run(S::Replies(c.replies)); }, c.message,
                                              [&](const EIdProtocolReplyError& e) { EXPECT_EQ(e.ReplyCode(), 0); }));
    EXPECT_EQ(SentLines(), c.sent);
    EXPECT_EQ(Rows.size(), c.rows);
    for (const auto& line : Log.Lines) EXPECT_EQ(line.find("-ERR"), std::string::npos) << line;
    if (!c.sent.empty()) {
        ASSERT_FALSE(Log.Lines.empty());
        EXPECT_EQ(Log.Lines.back(), c.sent.back() == "PASS pw!" ? "> PASS ***" : "> " + c.sent.back());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Pop3Refusal,
    ::testing::Values(RefusalCase{"Greeting", {"-ERR go away\r\n"}, "-ERR go away\r\n", {}, 0},
                      RefusalCase{"User", {"+OK\r\n", "-ERR unknown\r\n"}, "-ERR unknown\r\n", {"USER ann"}, 0},
                      RefusalCase{"WrongPassword",
                                  {"+OK\r\n", "+OK\r\n", "-ERR [AUTH] Authentication failed.\r\n"},
                                  "-ERR [AUTH] Authentication failed.\r\n",
                                  {"USER ann", "PASS pw!"},
                                  0},
                      RefusalCase{"Stat",
                                  {"+OK\r\n", "+OK\r\n", "+OK\r\n", "-ERR busy\r\n"},
                                  "-ERR busy\r\n",
                                  {"USER ann", "PASS pw!", "STAT"},
                                  0},
                      RefusalCase{"SecondRetrieval",
                                  {"+OK\r\n", "+OK\r\n", "+OK\r\n", "+OK 3 90\r\n", "+OK\r\nSubject: one\r\n.\r\n",
                                   "-ERR no such message\r\n"},
                                  "-ERR no such message\r\n",
                                  {"USER ann", "PASS pw!", "STAT", "RETR 1", "RETR 2"},
                                  1},
                      // The largest count the dialogue takes on.
                      RefusalCase{"CountAtTheLimit",
                                  {"+OK\r\n", "+OK\r\n", "+OK\r\n", "+OK 1000000 0\r\n", "+OK\r\nSubject: one\r\n.\r\n",
                                   "-ERR no such message\r\n"},
                                  "-ERR no such message\r\n",
                                  {"USER ann", "PASS pw!", "STAT", "RETR 1", "RETR 2"},
                                  1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pop3Dialogue, ServerClosingMidMessageKeepsTheRowsBeforeIt) {
    auto replies = LoggedIn("+OK 2 200\r\n");
    replies.push_back("+OK\r\nSubject: whole\r\n.\r\n");
    replies.push_back("+OK\r\nSubject: cut\r\nhalf a bo");
    auto script = S::Replies(replies);
    script.push_back(S::Close());
    EXPECT_THROW(Run(std::move(script)), EIdConnClosedGracefully);
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Rows[0].Subject, "whole");
}

struct FieldCase {
    const char* name;
    TFetchRequest request;
    std::string field;
};

std::ostream& operator<<(std::ostream& os, const FieldCase& c) { return os << c.name; }

TFetchRequest With(std::string TFetchRequest::*field, const std::string& value) {
    TFetchRequest request = LoginAnn();
    request.Server = "127.0.0.1";
    request.*field = value;
    return request;
}

class Pop3FieldCheck : public ::testing::TestWithParam<FieldCase> {};

// A password pasted with "DELE 1" after a line break would delete a message
// while the log shows only the masked PASS line: the dialogue refuses the
// field before it connects, and nothing is sent or logged.
// Deliberately differs from the original program: a line break in a field stops the dialogue.
TEST_P(Pop3FieldCheck, LineBreakInAFieldStopsTheReceiveBeforeConnecting) {
    TFetchRequest request = GetParam().request;
    // Nothing listens there: a connect would fail with a socket error.
    request.Port = UnusedLocalPort();
    TIdTCPClient client;
    RecordingLog log;
    EXPECT_TRUE(Raises<EIdLineBreakInField>(
        [&] { RunPop3Dialogue(client, request, log, [](TFetchedMail&&) { FAIL() << "a message arrived"; }); },
        "Zeilenumbruch im Feld \"" + GetParam().field + "\" ist nicht zul\xE4ssig"));
    EXPECT_FALSE(client.Connected());
    EXPECT_TRUE(log.Lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Pop3FieldCheck,
    ::testing::Values(FieldCase{"PasswordWithCommands", With(&TFetchRequest::Password, "pw\r\nDELE 1\r\nQUIT"),
                                "\xCF\xE0\xF0\xEE\xEB\xFC"},
                      FieldCase{"LoginWithBareLf", With(&TFetchRequest::Login, "ann\nDELE 1"), "\xCB\xEE\xE3\xE8\xED"},
                      FieldCase{"ServerWithBareCr", With(&TFetchRequest::Server, "127.0.0.1\r"),
                                "\xD1\xE5\xF0\xE2\xE5\xF0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A bare CR inside a reply line would show as a line of its own in the
// saved log, forged by the server; it is logged as a line break instead.
// Deliberately differs from the original program: a bare CR in a reply starts a new log line.
TEST_F(Pop3Dialogue, BareCrInAReplyIsLoggedAsSeparateLines) {
    Run(S::Replies({"+OK ready\r> PASS secret\r\n", "+OK\r\n", "+OK\r\n", "+OK 0 0\r\n"}));
    ASSERT_GE(Log.Lines.size(), 2u);
    EXPECT_EQ(Log.Lines[0], "< +OK ready");
    EXPECT_EQ(Log.Lines[1], "< > PASS secret");
    EXPECT_EQ(Log.Lines[2], "> USER ann");
}

// Deliberately differs from the original program: a fetched message has a size limit.
TEST_F(Pop3Dialogue, MessageOverTheLimitEndsTheDialogueAndKeepsTheRowsBeforeIt) {
    Limits.MessageBytes = 100;
    auto replies = LoggedIn("+OK 3 400\r\n");
    replies.push_back("+OK\r\nSubject: small\r\n.\r\n");
    replies.push_back("+OK\r\nSubject: big\r\n" + std::string(200, 'b') + "\r\n.\r\n");
    replies.push_back("+OK\r\nSubject: never\r\n.\r\n");
    EXPECT_TRUE(Raises<EIdMessageTooLarge>([&] { Run(S::Replies(replies)); },
                                           "Nachricht 2 ist gr\xF6\xDF"
                                           "er als 100 Bytes"));
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Rows[0].Subject, "small");
    EXPECT_EQ(SentLines().back(), "RETR 2");
}

TEST_F(Pop3Dialogue, MessageOfExactlyTheLimitPasses) {
    const std::string text = "Subject: fits\r\n" + std::string(77, 'f') + "\r\n.\r\n";
    Limits.MessageBytes = text.size();
    auto replies = LoggedIn("+OK 1 100\r\n");
    replies.push_back("+OK\r\n" + text);
    Run(S::Replies(replies));
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Rows[0].RawText, text);
}

// Deliberately differs from the original program: the announced count has a limit.
TEST_F(Pop3Dialogue, CountOverTheLimitIsRefusedBeforeAnyRetrieval) {
    for (const std::string count : {"1000001", "2147483647"}) {
        SCOPED_TRACE(count);
        Log.Lines.clear();
        auto replies = LoggedIn("+OK " + count + " 0\r\n");
        replies.push_back("+OK\r\nSubject: never\r\n.\r\n");
        EXPECT_TRUE(Raises<EIdTooManyMessages>([&] { Run(S::Replies(replies)); }, "Nachrichtenanzahl " + count +
                                                                                      " ist gr\xF6\xDF"
                                                                                      "er als 1000000"));
        EXPECT_EQ(SentLines(), (std::vector<std::string>{"USER ann", "PASS pw!", "STAT"}));
        EXPECT_TRUE(Rows.empty());
    }
}

struct TotalCase {
    const char* name;
    std::size_t spare;  // the total's bytes beyond two whole texts (-1: one short of them)
    std::size_t rows;
};

std::ostream& operator<<(std::ostream& os, const TotalCase& c) { return os << c.name; }

class Pop3FetchTotal : public Pop3Dialogue, public ::testing::WithParamInterface<TotalCase> {};

// Messages each well inside their own limit still end the fetch once their
// texts together would pass the total; the rows before stay.
// Deliberately differs from the original program: one fetch keeps a bounded amount of text.
TEST_P(Pop3FetchTotal, TextsPastTheTotalEndTheFetch) {
    const auto& c = GetParam();
    const std::string text = "Subject: part\r\n" + std::string(60, 'p') + "\r\n.\r\n";
    Limits.TotalBytes = 2 * text.size() + c.spare;
    auto replies = LoggedIn("+OK 3 300\r\n");
    for (int n = 0; n < 3; ++n) replies.push_back("+OK\r\n" + text);
    const std::string limit = std::to_string(Limits.TotalBytes);
    EXPECT_TRUE(Raises<EIdMessageTooLarge>([&] { Run(S::Replies(replies)); },
                                           "Nachrichten sind zusammen gr\xF6\xDF"
                                           "er als " +
                                               limit + " Bytes"));
    ASSERT_EQ(Rows.size(), c.rows);
    for (const auto& row : Rows) EXPECT_EQ(row.RawText, text);
    EXPECT_EQ(SentLines().back(), "RETR " + std::to_string(c.rows + 1));
}

INSTANTIATE_TEST_SUITE_P(Totals, Pop3FetchTotal,
                         ::testing::Values(TotalCase{"ThirdTextPassesIt", 10, 2},
                                           TotalCase{"SecondTextOneByteOver", std::size_t(-1), 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that keeps each wait just inside the inactivity time-out is cut
// off by the reply time-out, in the status line and in the message text.
// Deliberately differs from the original program: a reply has a time-out of its own.
TEST_F(Pop3Dialogue, DribblingServerIsCutOffByTheReplyTimeout) {
    const ShortTimeouts quick(1000, 400, 500);
    for (const std::string start : {"+", "+OK\r\nSubject: slow\r\n"}) {
        SCOPED_TRACE(start);
        Log.Lines.clear();
        auto script = S::Replies(LoggedIn("+OK 1 100\r\n"));
        script.push_back(S::Await());
        script.push_back(S::Send(start));
        for (auto& step : S::Dribble("xxxxxxxx\r\n.\r\n", 100)) script.push_back(std::move(step));
        EXPECT_TRUE(Raises<EIdReplyTimeout>([&] { Run(std::move(script)); },
                                            "Zeit\xFC"
                                            "berschreitung beim Lesen der Antwort"));
        EXPECT_TRUE(Rows.empty());
    }
}

struct PaceCase {
    const char* name;
    std::vector<ScriptedServer::Step> retrieval;  // what the server sends for RETR 1
    std::string text;                             // the row's raw text when the message is fetched whole
    double cutFrom;                               // else the reply time-out comes within [cutFrom, cutBefore)
    double cutBefore;                             // seconds of the dialogue
};

std::ostream& operator<<(std::ostream& os, const PaceCase& c) { return os << c.name; }

std::vector<ScriptedServer::Step> Joined(std::initializer_list<std::vector<ScriptedServer::Step>> parts) {
    std::vector<ScriptedServer::Step> script;
    for (const auto& part : parts) script.insert(script.end(), part.begin(), part.end());
    return script;
}

const std::string SteadyLine = std::string(998, 's') + "\r\n";
const std::string ShortText = "Subject: short\r\n" + std::string(3970, 't') + "\r\n";

std::string Repeated(const std::string& piece, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += piece;
    return all;
}

class Pop3TextPace : public Pop3Dialogue, public ::testing::WithParamInterface<PaceCase> {};

// A big text on a slow line rightly takes longer than one reply may: it is
// cut only when less than 4 KiB came within the last reply time-out. The
// status line, and a text too short to bring 4 KiB, keep the plain reply
// time-out.
// Deliberately differs from the original program: a reply has a time-out of its own.
TEST_P(Pop3TextPace, TextIsCutOnlyWhenItStalls) {
    const auto& c = GetParam();
    const ShortTimeouts quick(1000, 2000, 500);
    auto script = S::Replies(LoggedIn("+OK 1 100\r\n"));
    script.push_back(S::Await());
    for (const auto& step : c.retrieval) script.push_back(step);
    if (c.cutBefore == 0) {
        Run(std::move(script));
        ASSERT_EQ(Rows.size(), 1u);
        EXPECT_EQ(Rows[0].RawText, c.text);
        return;
    }
    EXPECT_TRUE(RaisesAfter<EIdReplyTimeout>([&] { Run(std::move(script)); },
                                             "Zeit\xFC"
                                             "berschreitung beim Lesen der Antwort",
                                             c.cutFrom, c.cutBefore));
    EXPECT_TRUE(Rows.empty());
}

// Against the reply time-out of 500 ms the floor is 4096 bytes within every 500 ms.
INSTANTIATE_TEST_SUITE_P(Paces, Pop3TextPace,
                         ::testing::Values(
                             // 1000 bytes every 25 ms for 2.5 s: five times the floor, for five reply time-outs.
                             PaceCase{"SteadyTextOutlastsManyReplyTimeouts",
                                      Joined({{S::Send("+OK\r\n")}, S::Paced(SteadyLine, 100, 25), {S::Send(".\r\n")}}),
                                      Repeated(SteadyLine, 100) + ".\r\n", 0, 0},
                             // As steady for 1 s, then 100 bytes every 50 ms for 1.5 s: a quarter
                             // of the floor. Cut about one reply time-out after it slowed down.
                             PaceCase{"TextThatSlowsToADripIsCutAfterOneReplyTimeout",
                                      Joined({{S::Send("+OK\r\n")},
                                              S::Paced(SteadyLine, 40, 25),
                                              {S::Pause(50)},
                                              S::Paced(std::string(98, 'd') + "\r\n", 30, 50),
                                              {S::Send(".\r\n")}}),
                                      "", 1.2, 2.4},
                             // Almost 4 KiB, 300 ms after the status line, then nothing: the
                             // time still counts from the status line.
                             PaceCase{"ShortTextHasThePlainReplyTimeout",
                                      {S::Send("+OK\r\n"), S::Pause(300), S::Send(ShortText)},
                                      "",
                                      0.45,
                                      0.75},
                             // 1000 bytes every 60 ms for 0.9 s, twice the floor's pace.
                             PaceCase{"StatusLineHasThePlainReplyTimeout",
                                      Joined({{S::Send("+OK ")},
                                              S::Paced(std::string(1000, 'o'), 16, 60),
                                              {S::Send("\r\nSubject: late\r\n.\r\n")}}),
                                      "", 0.45, 1.1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Deliberately differs from the original program: reads have a time-out.
TEST_F(Pop3Dialogue, SilentServerEndsTheDialogueWithTheReadTimeout) {
    ShortTimeouts quick(1000, 200);
    EXPECT_TRUE(Raises<EIdReadTimeout>(
        [&] {
            Run({S::Send("+OK ready\r\n"), S::Await()});
        },
        "Zeit\xFC"
        "berschreitung beim Lesen"));
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"< +OK ready", "> USER ann"}));
}

struct RoomCase {
    const char* name;
    std::string status;  // the retrieval reply's status line
    std::size_t lines;   // of 78 bytes each
};

std::ostream& operator<<(std::ostream& os, const RoomCase& c) { return os << c.name; }

class Pop3TextRoom : public Pop3Dialogue, public ::testing::WithParamInterface<RoomCase> {};

// Whatever the server announces, a row's text keeps little more memory than
// it needs: neither room left over from doubling nor room taken on a false
// announcement.
TEST_P(Pop3TextRoom, RowKeepsLittleMoreThanItsText) {
    const auto& c = GetParam();
    std::string text = "Subject: room\r\n";
    for (std::size_t i = 0; i < c.lines; ++i) text += std::string(76, 'r') + "\r\n";
    text += ".\r\n";
    auto replies = LoggedIn("+OK 1 1\r\n");
    replies.push_back(c.status + "\r\n" + text);
    Run(S::Replies(replies));
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Rows[0].RawText, text);
    EXPECT_LE(Rows[0].RawText.capacity(), text.size() + text.size() / 8 + 4096);
}

INSTANTIATE_TEST_SUITE_P(Announcements, Pop3TextRoom,
                         ::testing::Values(RoomCase{"Truthful", "+OK 390016 octets", 5000},
                                           RoomCase{"NoSize", "+OK message follows", 5000},
                                           RoomCase{"Huge", "+OK 900000000 octets", 3},
                                           RoomCase{"TooSmall", "+OK 10 octets", 5000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
