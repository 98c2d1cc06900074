/*
 * Checks that TProtocolLog writes a command's text as one "> " log line per text line and each
 * line of a parsed reply as one "< " line. A recording subclass keeps every line it is handed, so
 * each test compares the whole log at once.
 */
#include <gtest/gtest.h>

#include "mail/ProtocolLog.h"
#include "net/IdRFCReply.h"

namespace {

// Keeps each line given to AddLogLine in arrival order, so the whole log can be compared as one
// vector.
class RecordingLog : public TProtocolLog {
public:
    void AddLogLine(std::string_view line) override { Lines.emplace_back(line); }
    std::vector<std::string> Lines;
};

struct CommandCase {
    const char* name;
    std::string text;
    std::vector<std::string> logged;
};

// Lets gtest print a failing case by its name rather than by its fields.
std::ostream& operator<<(std::ostream& os, const CommandCase& c) { return os << c.name; }

class LogCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(LogCommandTest, OneCommandLinePerTextLine) {
    RecordingLog log;
    log.LogCommand(GetParam().text);
    EXPECT_EQ(log.Lines, GetParam().logged);
}

// A break at the very end closes the last line without opening another. So "HELO x\r\n" logs one
// line, "\r\n" alone logs one empty line, and empty text logs none.
INSTANTIATE_TEST_SUITE_P(
    Texts, LogCommandTest,
    ::testing::Values(CommandCase{"Empty", "", {}}, CommandCase{"OneLineWithBreak", "HELO x\r\n", {"> HELO x"}},
                      CommandCase{"EmptyLineBetween", "a\r\n\r\nb", {"> a", "> ", "> b"}},
                      CommandCase{"LoneCrAndLf", "a\rb\nc", {"> a", "> b", "> c"}},
                      CommandCase{"OnlyABreak", "\r\n", {"> "}},
                      CommandCase{"TrailingEmptyLine", "Subject: s\r\n\r\n", {"> Subject: s", "> "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogReply, EveryLineOfTheRecordInOrder) {
    TIdRFCReply reply;
    TStringList lines;
    for (const char* l : {"250-first", "250-second", "250 third"}) lines.AppendLine(l);
    reply.ParseReply(lines);
    RecordingLog log;
    log.LogReply(reply);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"< 250-first", "< 250-second", "< 250 third"}));
}

// A server must not be able to forge lines of the saved log: a bare CR
// inside a reply line breaks it there, as in a command.
TEST(LogReply, BareCrInsideALineBreaksIt) {
    TIdRFCReply reply;
    TStringList lines;
    // The first reply line carries a bare CR followed by text shaped like a logged command.
    for (const char* l : {"250-ok\r> RCPT TO:<forged@x>", "250 done"}) lines.AppendLine(l);
    reply.ParseReply(lines);
    RecordingLog log;
    log.LogReply(reply);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"< 250-ok", "< > RCPT TO:<forged@x>", "< 250 done"}));
}

}  // namespace
