#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "ByteMixes.h"
#include "ExpectRaises.h"
#include "RecordingLog.h"
#include "ScratchFile.h"
#include "ScriptedServer.h"
#include "ShortTimeouts.h"
#include "base/Exceptions.h"
#include "base/FileUtils.h"
#include "base/ScopeExit.h"
#include "mail/Base64Lines.h"
#include "mail/ReceivedMessageView.h"
#include "mail/SmtpDialogue.h"
#include "mime/IdMessage.h"
#include "net/IdTCPClient.h"

namespace {

using S = ScriptedServer;

const std::string Helo = std::string("HELO ") + ClientHostName;
const std::string Delimiter = "--Ravenquill_by_Brackmoor";

// The reply to "." travels together with the one to DATA (S::Replies): the
// test server cannot count the lines of the message, and the client reads it
// only after the ".".
const std::vector<std::string> AcceptEverything = {"220 mx.example.test ready\r\n",
                                                   "250-mx.example.test\r\n250 AUTH LOGIN\r\n",
                                                   "334 VXNlcm5hbWU6\r\n",
                                                   "334 UGFzc3dvcmQ6\r\n",
                                                   "235 2.7.0 ok\r\n",
                                                   "250 sender ok\r\n",
                                                   "250 recipient ok\r\n",
                                                   "354 go\r\n250 queued\r\n"};

const std::vector<std::string> AcceptWithoutAuth = {"220 mx.example.test ready\r\n", "250 hello\r\n",
                                                    "250 sender ok\r\n", "250 recipient ok\r\n",
                                                    "354 go\r\n250 queued\r\n"};

TSendRequest BasicRequest() {
    TSendRequest request;
    request.Authenticate = true;
    request.Login = "ann";
    request.Password = "s3cret!";
    request.Sender = "ann@example.test";
    request.Recipient = "bob@example.test";
    request.Subject = "Hi";
    request.BodyText = "Hello";
    return request;
}

// Runs the dialogue the way the send button does: the connection is closed
// afterwards, whatever happened.
class SmtpDialogue : public ::testing::Test {
protected:
    void Run(std::vector<ScriptedServer::Step> script) {
        FServer = std::make_unique<ScriptedServer>(std::move(script));
        Request.Server = "127.0.0.1";
        Request.Port = FServer->Port();
        const TScopeExit close([this] { Client.CloseConnection(); });
        RunSmtpDialogue(Client, Request, Log);
    }
    std::vector<std::string> SentLines() { return FServer->ReceivedLines(); }
    const std::string& SentBytes() { return FServer->Received(); }
    // The message text as it went out between DATA and QUIT.
    std::string SentMessageText() {
        const auto& all = SentBytes();
        const auto start = all.find("\r\nDATA\r\n");
        const auto end = all.rfind("QUIT\r\n");
        if (start == std::string::npos || end == std::string::npos) return "(no message)";
        return all.substr(start + 8, end - start - 8);
    }
    // The log lines between the reply to DATA and the final ".".
    std::vector<std::string> LoggedMessageText() const {
        const auto begin = std::find(Log.Lines.begin(), Log.Lines.end(), "< 354 go");
        // The end of data is the last "> ."; the body may hold such a line too.
        const auto last = std::find(Log.Lines.rbegin(), Log.Lines.rend(), "> .");
        if (begin == Log.Lines.end() || last == Log.Lines.rend()) return {"(no message)"};
        const auto end = std::prev(last.base());
        if (end < begin) return {"(no message)"};
        return {begin + 1, end};
    }

    TSendRequest Request = BasicRequest();
    // A read that the dialogue must not make fails the test instead of
    // hanging it.
    ShortTimeouts Timeouts{5000, 5000};
    TIdTCPClient Client;
    RecordingLog Log;

private:
    std::unique_ptr<ScriptedServer> FServer;
};

TEST_F(SmtpDialogue, AuthenticatedRunLogsEveryCommandAndReplyWithThePasswordMasked) {
    // Nothing answers QUIT: waiting for a reply to it would time out here.
    Run(S::Replies(AcceptEverything));
    EXPECT_EQ(
        SentLines(),
        (std::vector<std::string>{
            Helo, "AUTH LOGIN", "YW5u", "czNjcmV0IQ==", "MAIL FROM:<ann@example.test>", "RCPT TO:<bob@example.test>",
            "DATA", "X-Mailer: Ravenquill", "From: ann@example.test", "To: bob@example.test", "MIME-Version: 1.0",
            "Content-Type: text/plain; charset=windows-1251", "Subject: Hi", "", "Hello", ".", "QUIT"}));
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"< 220 mx.example.test ready",
                                                   "> " + Helo,
                                                   "< 250-mx.example.test",
                                                   "< 250 AUTH LOGIN",
                                                   "> AUTH LOGIN",
                                                   "< 334 VXNlcm5hbWU6",
                                                   "> YW5u",
                                                   "< 334 UGFzc3dvcmQ6",
                                                   "> ************",
                                                   "< 235 2.7.0 ok",
                                                   "> MAIL FROM:<ann@example.test>",
                                                   "< 250 sender ok",
                                                   "> RCPT TO:<bob@example.test>",
                                                   "< 250 recipient ok",
                                                   "> DATA",
                                                   "< 354 go",
                                                   "> X-Mailer: Ravenquill",
                                                   "> From: ann@example.test",
                                                   "> To: bob@example.test",
                                                   "> MIME-Version: 1.0",
                                                   "> Content-Type: text/plain; charset=windows-1251",
                                                   "> Subject: Hi",
                                                   "> ",
                                                   "> Hello",
                                                   "> .",
                                                   "< 250 queued",
                                                   "> QUIT"}));
}

TEST_F(SmtpDialogue, WithoutAuthenticationHeloIsFollowedByMailFromAndRecipient251Passes) {
    Request.Authenticate = false;
    Run(S::Replies(
        {"220 ready\r\n", "250 hello\r\n", "250 sender ok\r\n", "251 will forward\r\n", "354 go\r\n250 queued\r\n"}));
    const auto sent = SentLines();
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 4),
              (std::vector<std::string>{Helo, "MAIL FROM:<ann@example.test>", "RCPT TO:<bob@example.test>", "DATA"}));
    EXPECT_EQ(sent.back(), "QUIT");
    EXPECT_NE(std::find(Log.Lines.begin(), Log.Lines.end(), "< 251 will forward"), Log.Lines.end());
}

TEST_F(SmtpDialogue, LongCredentialsGoAsOneBase64LineEach) {
    Request.Login = std::string(70, 'u');
    Request.Password = std::string(60, 'p');
    Run(S::Replies(AcceptEverything));
    auto oneLine = [](const std::string& text) {
        std::string encoded = Base64EncodeLines(text);
        std::erase(encoded, '\r');
        std::erase(encoded, '\n');
        return encoded;
    };
    const auto sent = SentLines();
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(sent[2], oneLine(Request.Login));
    EXPECT_EQ(sent[3], oneLine(Request.Password));
    EXPECT_EQ(sent[4], "MAIL FROM:<ann@example.test>");
    EXPECT_EQ(Log.Lines[8], "> " + std::string(80, '*'));
}

TEST_F(SmtpDialogue, ServerClosingMidDialogueRaises) {
    EXPECT_THROW(Run({S::Send("220 ready\r\n"), S::Await(), S::Close()}), EIdConnClosedGracefully);
    EXPECT_EQ(SentLines(), std::vector<std::string>{Helo});
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> replies;  // the last one refuses
    int code;
    std::string message;
    std::string lastSent;  // empty: nothing may be sent
    std::string lastLogged;
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.name; }

std::vector<std::string> AcceptedUpTo(std::size_t count, const std::string& refusal) {
    std::vector<std::string> replies(AcceptEverything.begin(), AcceptEverything.begin() + count);
    replies.push_back(refusal);
    return replies;
}

class SmtpRefusal : public SmtpDialogue, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SmtpRefusal, EndsAtOnceWithTheReplyUnlogged) {
    const auto& c = GetParam();
    EXPECT_TRUE(
        Raises<EIdProtocolReplyError>([&] { Run(S::Replies(c.replies)); }, c.message,
                                      [&](const EIdProtocolReplyError& e) { EXPECT_EQ(e.ReplyCode(), c.code); }));
    const auto sent = SentLines();
    if (c.lastSent.empty()) {
        EXPECT_TRUE(sent.empty());
        EXPECT_TRUE(Log.Lines.empty());
    } else {
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), c.lastSent);
        ASSERT_FALSE(Log.Lines.empty());
        EXPECT_EQ(Log.Lines.back(), c.lastLogged);
    }
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "QUIT"), sent.end());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SmtpRefusal,
    ::testing::Values(
        RefusalCase{"Greeting", {"554 no service here\r\n"}, 554, "554 no service here\r\n", "", ""},
        RefusalCase{"Helo", AcceptedUpTo(1, "501 bad name\r\n"), 501, "501 bad name\r\n", Helo, "> " + Helo},
        RefusalCase{"AuthLogin", AcceptedUpTo(2, "504 not supported\r\n"), 504, "504 not supported\r\n", "AUTH LOGIN",
                    "> AUTH LOGIN"},
        RefusalCase{"Password", AcceptedUpTo(4, "535 5.7.8 bad credentials\r\n"), 535, "535 5.7.8 bad credentials\r\n",
                    "czNjcmV0IQ==", "> ************"},
        RefusalCase{"MailFrom", AcceptedUpTo(5, "553 bad sender\r\n"), 553, "553 bad sender\r\n",
                    "MAIL FROM:<ann@example.test>", "> MAIL FROM:<ann@example.test>"},
        RefusalCase{"RcptToGetsNoData", AcceptedUpTo(6, "550 no such user\r\n"), 550, "550 no such user\r\n",
                    "RCPT TO:<bob@example.test>", "> RCPT TO:<bob@example.test>"},
        RefusalCase{"Data", AcceptedUpTo(7, "554 no data\r\n"), 554, "554 no data\r\n", "DATA", "> DATA"},
        RefusalCase{"EndOfData", AcceptedUpTo(7, "354 go\r\n552 too big\r\n"), 552, "552 too big\r\n", ".", "> ."}),
    [](const auto& info) { return std::string(info.param.name); });

struct MessageCase {
    const char* name;
    std::string sender;
    std::string recipient;
    std::string subject;
    std::string body;
    std::vector<std::string> files;                 // contents
    std::vector<std::pair<std::string, int>> rows;  // caption, file
    std::string wire;                               // after DATA, "." included
    std::vector<std::string> log;                   // after the reply to DATA, before "."
};

std::ostream& operator<<(std::ostream& os, const MessageCase& c) { return os << c.name; }

class SmtpMessageText : public SmtpDialogue, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(SmtpMessageText, WireAndLogShowTheComposedMessage) {
    const auto& c = GetParam();
    Request.Authenticate = false;
    Request.Sender = c.sender;
    Request.Recipient = c.recipient;
    Request.Subject = c.subject;
    Request.BodyText = c.body;
    std::vector<std::unique_ptr<TScratchFile>> files;
    for (const auto& content : c.files) files.push_back(std::make_unique<TScratchFile>(content));
    for (const auto& [caption, file] : c.rows) Request.Attachments.push_back({caption, files[file]->Path});

    Run(S::Replies(AcceptWithoutAuth));
    EXPECT_EQ(SentMessageText(), c.wire);
    EXPECT_EQ(LoggedMessageText(), c.log);
    const auto sent = SentLines();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "MAIL FROM:<" + c.sender + ">"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "RCPT TO:<" + c.recipient + ">"), sent.end());
}

const std::string PlainHeader =
    "X-Mailer: Ravenquill\r\nFrom: ann@example.test\r\nTo: bob@example.test\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=windows-1251\r\nSubject: Hi\r\n\r\n";
const std::vector<std::string> PlainHeaderLog = {"> X-Mailer: Ravenquill",
                                                 "> From: ann@example.test",
                                                 "> To: bob@example.test",
                                                 "> MIME-Version: 1.0",
                                                 "> Content-Type: text/plain; charset=windows-1251",
                                                 "> Subject: Hi",
                                                 "> "};
const std::string MultipartHeader =
    "X-Mailer: Ravenquill\r\nFrom: ann@example.test\r\nTo: bob@example.test\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"Ravenquill_by_Brackmoor\"\r\nSubject: Hi\r\n\r\n"
    "--Ravenquill_by_Brackmoor\r\n\r\n";
const std::vector<std::string> MultipartHeaderLog = {
    "> X-Mailer: Ravenquill",
    "> From: ann@example.test",
    "> To: bob@example.test",
    "> MIME-Version: 1.0",
    "> Content-Type: multipart/mixed; boundary=\"Ravenquill_by_Brackmoor\"",
    "> Subject: Hi",
    "> ",
    "> --Ravenquill_by_Brackmoor",
    "> "};

std::string PartHeader(const std::string& caption) {
    return "--Ravenquill_by_Brackmoor\r\nContent-Type: application/octet-stream; name=\"" + caption +
           "\"\r\nContent-Disposition: attachment; filename=\"" + caption +
           "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
}

std::vector<std::string> PartHeaderLog(const std::string& caption) {
    return {"> --Ravenquill_by_Brackmoor", "> Content-Type: application/octet-stream; name=\"" + caption + "\"",
            "> Content-Disposition: attachment; filename=\"" + caption + "\"", "> Content-Transfer-Encoding: base64",
            "> "};
}

template <class T>
std::vector<T> Concat(std::initializer_list<std::vector<T>> parts) {
    std::vector<T> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, SmtpMessageText,
    ::testing::Values(
        MessageCase{"PeriodsAreDoubledOnTheWireOnly",
                    "ann@example.test",
                    "bob@example.test",
                    "Hi",
                    ".first\r\nmiddle\r\n.\r\n..two\r\nend.",
                    {},
                    {},
                    PlainHeader + "..first\r\nmiddle\r\n..\r\n...two\r\nend.\r\n.\r\n",
                    Concat<std::string>({PlainHeaderLog, {"> .first", "> middle", "> .", "> ..two", "> end."}})},
        // A server may take a bare LF or a bare CR for the end of a line:
        // a period after either is doubled too, or a line "." would end
        // the data early and the rest would run as commands.
        MessageCase{"PeriodsAfterBareLfAndBareCrAreDoubled",
                    "ann@example.test",
                    "bob@example.test",
                    "Hi",
                    "a\n.\nMAIL FROM:<x@y>\r.\r\n.x",
                    {},
                    {},
                    PlainHeader + "a\n..\nMAIL FROM:<x@y>\r..\r\n..x\r\n.\r\n",
                    Concat<std::string>({PlainHeaderLog, {"> a", "> .", "> MAIL FROM:<x@y>", "> .", "> .x"}})},
        MessageCase{"EmptyBodyIsAnEmptyLineNotLogged",
                    "ann@example.test",
                    "bob@example.test",
                    "Hi",
                    "",
                    {},
                    {},
                    PlainHeader + "\r\n.\r\n",
                    PlainHeaderLog},
        MessageCase{"BodyEndingInABreakSendsOneMoreEmptyLine",
                    "ann@example.test",
                    "bob@example.test",
                    "Hi",
                    "a\r\n",
                    {},
                    {},
                    PlainHeader + "a\r\n\r\n.\r\n",
                    Concat<std::string>({PlainHeaderLog, {"> a"}})},
        MessageCase{
            "BlanksInFieldsAreKept",
            " ann@example.test ",
            "bob@example.test  ",
            "  Hi ",
            "x",
            {},
            {},
            "X-Mailer: Ravenquill\r\nFrom:  ann@example.test \r\nTo: bob@example.test  \r\nMIME-Version: "
            "1.0\r\nContent-Type: text/plain; charset=windows-1251\r\nSubject:   Hi \r\n\r\nx\r\n.\r\n",
            {"> X-Mailer: Ravenquill", "> From:  ann@example.test ", "> To: bob@example.test  ", "> MIME-Version: 1.0",
             "> Content-Type: text/plain; charset=windows-1251", "> Subject:   Hi ", "> ", "> x"}},
        MessageCase{"OneAttachment",
                    "ann@example.test",
                    "bob@example.test",
                    "Hi",
                    "See the file.\r\n.sig",
                    {"hello world"},
                    {{"notes.txt", 0}},
                    MultipartHeader + "See the file.\r\n..sig\r\n" + PartHeader("notes.txt") +
                        "aGVsbG8gd29ybGQ=\r\n--Ravenquill_by_Brackmoor--\r\n.\r\n",
                    Concat<std::string>({MultipartHeaderLog,
                                         {"> See the file.", "> .sig"},
                                         PartHeaderLog("notes.txt"),
                                         {"> aGVsbG8gd29ybGQ=", "> --Ravenquill_by_Brackmoor--"}})},
        MessageCase{"EmptyFileAndTheSameFileTwice",
                    "ann@example.test",
                    "bob@example.test",
                    "Hi",
                    "",
                    {"", "hello world"},
                    {{"empty.bin", 0}, {"a.txt", 1}, {"a.txt", 1}},
                    MultipartHeader + "\r\n" + PartHeader("empty.bin") + "\r\n" + PartHeader("a.txt") +
                        "aGVsbG8gd29ybGQ=\r\n" + PartHeader("a.txt") +
                        "aGVsbG8gd29ybGQ=\r\n--Ravenquill_by_Brackmoor--\r\n.\r\n",
                    Concat<std::string>({MultipartHeaderLog,
                                         PartHeaderLog("empty.bin"),
                                         PartHeaderLog("a.txt"),
                                         {"> aGVsbG8gd29ybGQ="},
                                         PartHeaderLog("a.txt"),
                                         {"> aGVsbG8gd29ybGQ=", "> --Ravenquill_by_Brackmoor--"}})}),
    [](const auto& info) { return std::string(info.param.name); });

// Deliberately differs from the original program: quotes and backslashes in a caption are escaped.
TEST_F(SmtpDialogue, ACaptionWithQuotesOrBackslashesIsReadBackWhole) {
    const struct {
        std::string caption;
        std::string quoted;  // as it stands after name= and filename=
    } cases[] = {
        {"notes.txt", R"("notes.txt")"},
        {"say \"hi\".txt", R"("say \"hi\".txt")"},
        {"back\\slash.txt", R"("back\\slash.txt")"},
        {"a\\\"; name=\"b.txt", R"("a\\\"; name=\"b.txt")"},
    };
    const TScratchFile file("hello world");
    Request.Authenticate = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        Request.Attachments = {{c.caption, file.Path}};
        Run(S::Replies(AcceptWithoutAuth));
        const std::string wire = SentMessageText();
        EXPECT_NE(wire.find("Content-Type: application/octet-stream; name=" + c.quoted +
                            "\r\n"
                            "Content-Disposition: attachment; filename=" +
                            c.quoted + "\r\n"),
                  std::string::npos)
            << wire;
        TIdMessage received;
        ReadReceivedMessage(received, wire);
        EXPECT_EQ(ViewOfMessage(received).AttachmentNames, std::vector<std::string>{c.caption});
    }
}

class SmtpBigAttachment : public SmtpDialogue, public ::testing::WithParamInterface<std::size_t> {};

// The file is read and encoded in runs of 57 * 8192 bytes: a file of whole
// runs and one with a short last run both go out as their whole text.
TEST_P(SmtpBigAttachment, GoesOutAsItsWholeBase64Text) {
    std::string content;
    while (content.size() < GetParam()) content += AllByteValues();
    content.resize(GetParam());
    const TScratchFile file(content);
    Request.Authenticate = false;
    Request.Attachments = {{"big.bin", file.Path}};
    Run(S::Replies(AcceptWithoutAuth));

    const std::string encoded = Base64EncodeLines(content);
    const std::string wire = SentMessageText();
    const std::string before = PartHeader("big.bin");
    const auto start = wire.find(before);
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(wire.substr(start + before.size()), encoded + "\r\n" + Delimiter + "--\r\n.\r\n");

    std::vector<std::string> expectedLog;
    TStringList lines;
    lines.SplitLines(encoded);
    for (const auto& line : lines) expectedLog.push_back("> " + std::string(line));
    const auto logged = LoggedMessageText();
    const auto header = std::find(logged.begin(), logged.end(), "> Content-Transfer-Encoding: base64");
    ASSERT_NE(header, logged.end());
    EXPECT_EQ(std::vector<std::string>(header + 2, logged.end() - 1), expectedLog);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmtpBigAttachment, ::testing::Values(57 * 8192 * 2, 57 * 8192 * 2 + 100),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

// A named pipe in the temporary folder, removed again with the object.
class TempFifo {
public:
    TempFifo() : FPath(NewTempFileName()) {
        std::remove(FPath.c_str());
        if (::mkfifo(FPath.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    }
    ~TempFifo() { std::remove(FPath.c_str()); }
    TempFifo(const TempFifo&) = delete;
    TempFifo& operator=(const TempFifo&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// A request whose server port has nothing listening: a dialogue that got as
// far as connecting would fail with a socket error.
TSendRequest RequestToNowhere() {
    TSendRequest request = BasicRequest();
    request.Server = "127.0.0.1";
    request.Port = UnusedLocalPort();
    return request;
}

// Runs a send that must fail with E before connecting; gives E's text.
template <class E>
std::string FailureBeforeConnecting(const TSendRequest& request) {
    RecordingLog log;
    TIdTCPClient client;
    std::string message = "(no error raised)";
    try {
        RunSmtpDialogue(client, request, log);
    } catch (const E& e) {
        message = e.Message();
    }
    EXPECT_FALSE(client.Connected());
    EXPECT_TRUE(log.Lines.empty());
    return message;
}

// Deliberately differs from the original program: an attachment that cannot be read stops the send.
TEST_F(SmtpDialogue, UnsendableAttachmentStopsTheSendBeforeConnecting) {
    const TScratchFile readable("fine");
    const TempFifo fifo;
    const std::string missing = TempFolder() + "rvq-no-such-file";
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {{missing, "No such file or directory"},
                 {TempFolder(), "Is a directory"},
                 // Opening a named pipe used to wait for a writer for ever.
                 {fifo.Path(), "Keine regul\xE4re Datei"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TSendRequest request = RequestToNowhere();
        request.Attachments = {{"fine.txt", readable.Path}, {"gone.txt", c.path}};
        EXPECT_EQ(FailureBeforeConnecting<EFOpenError>(request), "Datei " + c.path +
                                                                     " kann nicht ge\xF6"
                                                                     "ffnet werden. " +
                                                                     c.reason);
    }
}

struct FileCase {
    const char* name;
    std::string content;
};

std::ostream& operator<<(std::ostream& os, const FileCase& c) { return os << c.name; }

class ReadFileToStringTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReadFileToStringTest, GivesTheWholeFileByteForByte) {
    const TScratchFile file(GetParam().content);
    EXPECT_EQ(ReadFileToString(file.Path), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadFileToStringTest,
                         ::testing::Values(FileCase{"Empty", ""}, FileCase{"EveryByteValue", AllByteValues()},
                                           FileCase{"LineBreaksUntouched", "a\r\nb\nc\r"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadFileToString, WhatCannotBeOpenedReadsAsEmpty) {
    EXPECT_EQ(ReadFileToString(TempFolder() + "rvq-no-such-file"), "");
    EXPECT_EQ(ReadFileToString(TempFolder()), "");
    const TempFifo fifo;
    EXPECT_EQ(ReadFileToString(fifo.Path()), "");
}

// Files of the process table report a length of 0 and still hold text.
TEST(ReadFileToString, FileThatReportsNoLengthIsReadToItsEnd) {
    std::ifstream in("/proc/version", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ReadFileToString("/proc/version"), expected);
}

struct FieldCase {
    const char* name;
    std::string TSendRequest::*field;
    std::string value;
    std::string caption;  // the field's caption as the error names it
};

std::ostream& operator<<(std::ostream& os, const FieldCase& c) { return os << c.name; }

class SmtpFieldCheck : public ::testing::TestWithParam<FieldCase> {};

// Text typed or pasted into a field must never become a command: the
// dialogue refuses a line break in any field that goes into a command or a
// header line before it connects, names the field, and sends nothing.
// Deliberately differs from the original program: a line break in a field stops the dialogue.
TEST_P(SmtpFieldCheck, LineBreakInAFieldStopsTheSendBeforeConnecting) {
    const auto& c = GetParam();
    TSendRequest request = RequestToNowhere();
    request.*c.field = c.value;
    EXPECT_EQ(FailureBeforeConnecting<EIdLineBreakInField>(request),
              "Zeilenumbruch im Feld \"" + c.caption + "\" ist nicht zul\xE4ssig");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SmtpFieldCheck,
    ::testing::Values(
        FieldCase{"RecipientWithASecondRcpt", &TSendRequest::Recipient, "x@y>\r\nRCPT TO:<z@w", "\xCA\xEE\xEC\xF3"},
        FieldCase{"SenderWithBareLf", &TSendRequest::Sender, "a@b\nRSET",
                  "\xCE\xE1\xF0\xE0\xF2\xED\xFB\xE9 \xE0\xE4\xF0\xE5\xF1"},
        FieldCase{"SubjectEndingTheDataEarly", &TSendRequest::Subject, "hi\n.\nMAIL FROM:<x@y>", "\xD2\xE5\xEC\xE0"},
        FieldCase{"ServerWithBareCr", &TSendRequest::Server, "127.0.0.1\r", "\xD1\xE5\xF0\xE2\xE5\xF0"},
        FieldCase{"Login", &TSendRequest::Login, "ann\r\n", "\xCB\xEE\xE3\xE8\xED"},
        FieldCase{"Password", &TSendRequest::Password, "pw\nQUIT", "\xCF\xE0\xF0\xEE\xEB\xFC"}),
    [](const auto& info) { return std::string(info.param.name); });

// Deliberately differs from the original program: a line break in a caption stops the dialogue.
TEST(SmtpAttachmentCaption, LineBreakInACaptionStopsTheSendBeforeConnecting) {
    const TScratchFile file("x");
    TSendRequest request = RequestToNowhere();
    request.Attachments = {{"ok.txt", file.Path}, {"a\"\r\nBcc: z@w\r\nX: \"b.txt", file.Path}};
    EXPECT_EQ(FailureBeforeConnecting<EIdLineBreakInField>(request),
              "Zeilenumbruch im Feld \"\xC2\xEB\xEE\xE6\xE5\xED\xE8\xFF\" ist nicht zul\xE4ssig");
}

// Without authentication login and password go nowhere: a line break left
// in them stops nothing.
TEST_F(SmtpDialogue, LineBreakInUnusedCredentialsDoesNotStopTheSend) {
    Request.Authenticate = false;
    Request.Login = "ann\r\nx";
    Request.Password = "pw\nQUIT";
    Run(S::Replies(AcceptWithoutAuth));
    EXPECT_EQ(SentLines().back(), "QUIT");
}

// A log that changes the attachment on disk once the server has greeted:
// the file was opened before, and that open file is what goes out.
class ChangingFileLog : public RecordingLog {
public:
    explicit ChangingFileLog(std::function<void()> change) : FChange(std::move(change)) {}
    void AddLogLine(std::string_view line) override {
        if (Lines.empty()) FChange();
        RecordingLog::AddLogLine(line);
    }

private:
    std::function<void()> FChange;
};

// Deliberately differs from the original program: each attachment is opened once and sent from that open file.
TEST_F(SmtpDialogue, AttachmentRemovedOrReplacedAfterTheCheckIsSentAsOpened) {
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "removed");
        const TScratchFile file("the original content");
        const TScratchFile other("something else entirely");
        ChangingFileLog log([&] {
            if (replace)
                std::rename(other.Path.c_str(), file.Path.c_str());
            else
                std::remove(file.Path.c_str());
        });
        TSendRequest request = BasicRequest();
        request.Authenticate = false;
        request.Attachments = {{"a.txt", file.Path}};
        ScriptedServer server(S::Replies(AcceptWithoutAuth));
        request.Server = "127.0.0.1";
        request.Port = server.Port();
        TIdTCPClient client;
        RunSmtpDialogue(client, request, log);
        client.CloseConnection();
        const std::string& wire = server.Received();
        EXPECT_NE(wire.find(PartHeader("a.txt") + Base64EncodeLines("the original content") + "\r\n"),
                  std::string::npos);
    }
}

// Deliberately differs from the original program: an attachment is read to its end, not by its reported size.
TEST_F(SmtpDialogue, FileThatReportsNoLengthIsSentWhole) {
    std::ifstream in("/proc/version", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(expected.empty());
    Request.Authenticate = false;
    Request.Attachments = {{"version", "/proc/version"}};
    Run(S::Replies(AcceptWithoutAuth));
    EXPECT_NE(SentMessageText().find(PartHeader("version") + Base64EncodeLines(expected) + "\r\n" + Delimiter + "--"),
              std::string::npos);
}

// A server that stops reading in the middle of the data: the write ends
// with its time-out instead of freezing the window for good.
// Deliberately differs from the original program: writes have a time-out.
TEST_F(SmtpDialogue, ServerThatStopsReadingDuringTheDataEndsWithTheWriteTimeout) {
    ShortTimeouts quick(1000, 300);
    const TScratchFile file(std::string(48u << 20, 'z'));
    Request.Authenticate = false;
    Request.Attachments = {{"big.bin", file.Path}};
    auto script =
        S::Replies({"220 ready\r\n", "250 hello\r\n", "250 sender ok\r\n", "250 recipient ok\r\n", "354 go\r\n"});
    script.push_back(S::Pause(1500));
    script.push_back(S::Close());
    EXPECT_TRUE(Raises<EIdWriteTimeout>([&] { Run(std::move(script)); },
                                        "Zeit\xFC"
                                        "berschreitung beim Schreiben"));
}

// The dialogue up to the server's "354" for a message carrying one big
// attachment, which takes far longer to send than the socket buffers hold.
class SmtpBigUpload : public SmtpDialogue {
protected:
    SmtpBigUpload() {
        Request.Authenticate = false;
        Request.Attachments = {{"big.bin", FFile.Path}};
    }
    static std::vector<ScriptedServer::Step> UpToData() {
        return S::Replies(
            {"220 ready\r\n", "250 hello\r\n", "250 sender ok\r\n", "250 recipient ok\r\n", "354 go\r\n"});
    }

private:
    TScratchFile FFile = TScratchFile::OfSize(32u << 20);
};

struct DataRefusalCase {
    const char* name;
    std::string said;  // what the server sends before it closes
    bool wholeReply;
};

std::ostream& operator<<(std::ostream& os, const DataRefusalCase& c) { return os << c.name; }

class SmtpRefusalDuringData : public SmtpBigUpload, public ::testing::WithParamInterface<DataRefusalCase> {};

// A server that refuses the message while it is still coming and closes
// the line: the user sees its reason, not the broken pipe the send meets.
// Without a whole reply there is no reason to show but the broken line.
// Deliberately differs from the original program: a refusal that arrives during the data is shown.
TEST_P(SmtpRefusalDuringData, RaisesTheServersReplyInsteadOfTheBrokenPipe) {
    const auto& c = GetParam();
    auto script = UpToData();
    script.push_back(S::AwaitText("Content-Transfer-Encoding: base64\r\n\r\n"));
    script.push_back(S::Send(c.said));
    script.push_back(S::Close());
    if (c.wholeReply) {
        EXPECT_TRUE(
            Raises<EIdProtocolReplyError>([&] { Run(std::move(script)); }, c.said,
                                          [](const EIdProtocolReplyError& e) { EXPECT_EQ(e.ReplyCode(), 554); }));
    } else {
        try {
            Run(std::move(script));
            ADD_FAILURE() << "nothing raised";
        } catch (const EIdSocketError& e) {
            EXPECT_TRUE(e.LastError() == EPIPE || e.LastError() == ECONNRESET) << e.Message();
        }
    }
    EXPECT_EQ(std::count(Log.Lines.begin(), Log.Lines.end(), "< 354 go"), 1);
    for (const auto& line : Log.Lines) EXPECT_EQ(line.find("554"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SmtpRefusalDuringData,
    ::testing::Values(DataRefusalCase{"OneLine", "554 5.3.4 Message too big for system\r\n", true},
                      DataRefusalCase{"ManyLines", "554-5.7.1 Refused\r\n554 5.7.1 by local policy\r\n", true},
                      DataRefusalCase{"HalfALine", "554 5.3.4 Mess", false}, DataRefusalCase{"NoWord", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The reply to the end of the data is timed from the end of the upload: a
// server slow to take the text in does not eat into it.
TEST_F(SmtpBigUpload, ReplyTimeoutCountsFromTheEndOfTheUpload) {
    const ShortTimeouts quick(5000, 2000, 300);
    auto script = UpToData();
    script.push_back(S::Pause(600));
    script.push_back(S::AwaitText("\r\n.\r\n"));
    script.push_back(S::Send("250 queued\r\n"));
    Run(std::move(script));
    ASSERT_GE(Log.Lines.size(), 2u);
    EXPECT_EQ(Log.Lines[Log.Lines.size() - 2], "< 250 queued");
}

}  // namespace
