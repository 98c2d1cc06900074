#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ExpectRaises.h"
#include "FileBytes.h"
#include "MessageBuilder.h"
#include "MessageDump.h"
#include "ScopedTempFolder.h"
#include "base/FileUtils.h"
#include "base/ViewStream.h"
#include "mime/IdCoderXXE.h"
#include "mime/IdMessage.h"
#include "mime/IdMessageClient.h"
#include "mime/IdMessageCoderMIME.h"
#include "mime/IdMessageCoderUUE.h"
#include "net/IdIOHandlerStream.h"

namespace {

// Each test gets a fresh temporary folder, so the files the reader leaves
// there can be counted.
class MessageReader : public ::testing::Test {
protected:
    std::vector<std::string> TempFiles() const { return FTemp.Files(); }

    // Reads a plain text (turned into the stored form) into message.
    static void Read(TIdMessage& message, std::string_view eml) {
        const std::string raw = EmlToRawMessage(eml);
        TViewStream stream(raw);
        message.ParseFromStream(stream, false);
    }
    static void ReadRaw(TIdMessage& message, const std::string& raw, bool headerOnly = false) {
        TViewStream stream(raw);
        message.ParseFromStream(stream, headerOnly);
    }

    TScopedTempFolder FTemp;
};

const char* const TwoAttachments =
    "Subject: two\n"
    "Content-Type: multipart/mixed; boundary=b\n"
    "\n"
    "--b\n"
    "Content-Type: application/octet-stream; name=a.bin\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "QUJD\n"
    "--b\n"
    "Content-Type: application/octet-stream; name=b.bin\n"
    "\n"
    "plain\n"
    "--b--\n";

// Deliberately differs from the original program: an attachment removes its temporary file when it is freed.
TEST_F(MessageReader, TemporaryFilesGoWithTheMessageThatHoldsThem) {
    TIdMessage message;
    Read(message, TwoAttachments);
    ASSERT_EQ(message.Parts.Count(), 2);
    EXPECT_EQ(TempFiles().size(), 2u);
    const std::string first = message.Parts.Items(0).StoredPath;
    EXPECT_EQ(first.rfind(FTemp.Path() + "/rvq", 0), 0u) << first;

    Read(message, "Subject: plain\n\nno parts\n");
    EXPECT_TRUE(TempFiles().empty());
    Read(message, TwoAttachments);
    Read(message, TwoAttachments);
    EXPECT_EQ(TempFiles().size(), 2u);
}

// Counts, per file name, how often a file in a folder is created and opened.
// Closings are watched too: the system merges identical events in a row, and
// a close between two opens keeps them apart.
class TOpenCounter {
public:
    explicit TOpenCounter(const std::string& folder) : FHandle(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (FHandle < 0 || ::inotify_add_watch(FHandle, folder.c_str(), IN_CREATE | IN_OPEN | IN_CLOSE) < 0)
            throw std::runtime_error("cannot watch " + folder);
    }
    ~TOpenCounter() { ::close(FHandle); }
    TOpenCounter(const TOpenCounter&) = delete;
    TOpenCounter& operator=(const TOpenCounter&) = delete;

    // Creations and opens, per name, since the counter was made.
    std::map<std::string, std::pair<int, int>> Take() {
        std::map<std::string, std::pair<int, int>> counts;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const auto n = ::read(FHandle, buffer, sizeof buffer);
            if (n <= 0) return counts;
            for (const char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                auto& [created, opened] = counts[event->len > 0 ? event->name : ""];
                if ((event->mask & IN_CREATE) != 0) ++created;
                if ((event->mask & IN_OPEN) != 0) ++opened;
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

private:
    int FHandle;
};

// A temporary file is written through the handle that made it: opened once,
// never again by its name, which someone else in a shared folder could have
// pointed elsewhere by then.
TEST_F(MessageReader, EachTemporaryFileIsWrittenThroughTheHandleThatMadeIt) {
    TOpenCounter counter(FTemp.Path());
    TIdMessage message;
    Read(message, TwoAttachments);
    const auto counts = counter.Take();
    ASSERT_EQ(message.Parts.Count(), 2);
    const std::pair<int, int> createdAndOpenedOnce{1, 1};
    for (const std::string& name : TempFiles()) EXPECT_EQ(counts.at(name), createdAndOpenedOnce) << name;
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_EQ(FileBytes(message.Parts.Items(0).StoredPath), "ABC");
    EXPECT_EQ(FileBytes(message.Parts.Items(1).StoredPath), "plain\r\n");
}

// Deliberately differs from the original program: a failed decoding removes the attachment's temporary file.
TEST_F(MessageReader, AFailedAttachmentLeavesNoFileAndTheEarlierPartsStay) {
    TIdMessage message;
    const std::string raw =
        "Subject: bad\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\nbefore\r\n--b\r\n\r\nok\r\n--b\r\n"
        "Content-Type: x/y; name=f\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJD\r\nQUJ\r\n--b--\r\n.\r\n";
    EXPECT_TRUE(Raises<EIdException>([&] { ReadRaw(message, raw); },
                                     "Ungleichm\xE4\xDF"
                                     "ige Gr\xF6\xDF"
                                     "e in DecodeToStream."));
    EXPECT_EQ(message.Subject, "bad");
    EXPECT_EQ(message.Body.JoinLines(), "before\r\n");
    ASSERT_EQ(message.Parts.Count(), 1);
    EXPECT_STREQ(message.Parts.Items(0).ClassName(), "TIdText");
    EXPECT_TRUE(TempFiles().empty());
}

// Deliberately differs from the original program: a message may hold at most 10,000 parts.
TEST_F(MessageReader, TheReadEndsAtThePartAfterTheTenThousandth) {
    for (const int count : {TIdMessageClient::MaxParts, TIdMessageClient::MaxParts + 1}) {
        SCOPED_TRACE(count);
        TIdMessage message;
        // Every second part is an attachment, with a temporary file of its own.
        const auto read = [&] { Read(message, MessageWithSmallParts(count, 2)); };
        if (count > TIdMessageClient::MaxParts) {
            EXPECT_TRUE(Raises<EIdException>(read, "Mehr als 10000 Botschaftsteile."));
        } else {
            read();
        }
        ASSERT_EQ(message.Parts.Count(), TIdMessageClient::MaxParts);
        EXPECT_EQ(message.Body.JoinLines(), "preamble\r\n");
        const auto* last = dynamic_cast<const TIdAttachment*>(&message.Parts.Items(TIdMessageClient::MaxParts - 1));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->FileName, "part9999.bin");
        EXPECT_EQ(TempFiles().size(), static_cast<std::size_t>(TIdMessageClient::MaxParts / 2));

        Read(message, "Subject: next\n\nno parts\n");
        EXPECT_TRUE(TempFiles().empty());
    }
}

TEST_F(MessageReader, HeaderOnlyLeavesTheBodyUnread) {
    TIdMessage message;
    const std::string raw = "Subject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nx\r\n.\r\n";
    ReadRaw(message, raw, true);
    EXPECT_EQ(message.Subject, "s");
    EXPECT_EQ(message.HeaderLines.LineCount(), 2);
    EXPECT_EQ(message.Body.LineCount() + message.Parts.Count(), 0);
}

TEST_F(MessageReader, NoDecodeKeepsTheBodyRawButUnstuffed) {
    TIdMessage message;
    message.NoDecode = true;
    Read(message, std::string(TwoAttachments) + ".dot\n");
    EXPECT_EQ(message.Parts.Count(), 0);
    ASSERT_EQ(message.Body.LineCount(), 11);
    EXPECT_EQ(message.Body.LineAt(0), "--b");
    EXPECT_EQ(message.Body.LineAt(10), ".dot");
    EXPECT_TRUE(message.NoDecode);
}

TEST_F(MessageReader, AHeaderTerminatorSkipsEmptyLines) {
    TIdMessage message;
    TIdMessageClient client;
    TMemoryStream source("Subject: a\r\n\r\nTo: x@y\r\nEND\r\nrest\r\n");
    TMemoryStream scratch;
    client.SetIOHandler(std::make_unique<TIdIOHandlerStream>(&source, &scratch));
    EXPECT_EQ(client.ReadMessageHeader(message, "END"), "END");
    EXPECT_EQ(message.HeaderLines.LineCount(), 2);
    EXPECT_EQ(message.Recipients.ItemAt(0).Address, "x@y");
    EXPECT_EQ(client.ReceiveLine(), "rest");
}

struct TStuffedHeaderCase {
    const char* header;  // as stored, each line ended by CR LF
    std::vector<std::string> lines;
};

// Header lines are dot-stuffed like body lines; the line "." alone ends the
// header, a stuffed ".." does not.
TEST_F(MessageReader, AStuffedHeaderLineLosesItsFirstDot) {
    const TStuffedHeaderCase cases[] = {
        {"..x: y\r\nSubject: s\r\n", {".x: y", "Subject: s"}},
        {"Subject: s\r\n..\r\nTo: x@y\r\n", {"Subject: s", ".", "To: x@y"}},
        {"...\r\n..two\r\nSubject: s\r\n", {"..", ".two", "Subject: s"}},
        {".x: y\r\nSubject: s\r\n", {".x: y", "Subject: s"}},  // one dot alone is kept
    };
    for (const auto& c : cases) {
        TIdMessage message;
        ReadRaw(message, std::string(c.header) + "\r\n..body\r\n.\r\n");
        EXPECT_EQ(message.HeaderLines.Items(), c.lines) << c.header;
        EXPECT_EQ(message.Subject, "s") << c.header;
        EXPECT_EQ(message.Body.JoinLines(), ".body\r\n") << c.header;
    }
}

TEST_F(MessageReader, ASecondMessageLeavesNothingOfTheFirst) {
    TIdMessage message;
    Read(message, TwoAttachments);
    Read(message, "To: z@z\n\nonly\n");
    EXPECT_EQ(message.Subject, "");
    EXPECT_EQ(message.HeaderLines.LineCount(), 1);
    EXPECT_EQ(message.Body.JoinLines(), "only\r\n");
    EXPECT_EQ(message.Parts.Count(), 0);
    EXPECT_EQ(message.BoundaryStack.Count(), 0);
}

struct TProbeCase {
    const char* line;
    bool opens;
    const char* fileName;
};

TEST(UUEProbe, RecognisesBeginLines) {
    const TProbeCase cases[] = {
        {"begin 644 report.txt", true, "report.txt"},
        {"BEGIN 644 two words", true, "two words"},
        {"begin 644 name ", true, "name "},
        {"begin 644 ", true, ""},
        {"begin  64 x", true, "x"},
        {"begin 0x1 y", true, "y"},
        {"begin 000 x", false, ""},
        {"begin -12 x", false, ""},
        {"begin 64 x", false, ""},
        {"begin 6440 x", false, ""},
        {"begin 644", false, ""},
        {"begins 644 x", false, ""},
    };
    TIdMessage message;
    TIdMessageDecoderInfoUUE probe;
    for (const auto& c : cases) {
        auto decoder = probe.ProbeLine(message, c.line);
        EXPECT_EQ(decoder != nullptr, c.opens) << c.line;
        if (decoder) {
            EXPECT_EQ(decoder->PartFileName, c.fileName) << c.line;
            EXPECT_EQ(decoder->PartKind, TDecodedPartKind::dpkAttachment);
        }
    }
}

struct TSchemeCase {
    const char* line;
    const char* scheme;  // "UUE", "XXE" or "" for the scheme error
};

// Deliberately differs from the original program: a short first line is read by the scheme whose count fits its length.
TEST(UUEScheme, FullLinesDecideByTheirFirstCharacterShortOnesByTheirLength) {
    const TSchemeCase cases[] = {
        {"M", "UUE"},                           // decides at once, whatever follows
        {"h", "XXE"},        {"#0V%T", "UUE"},  // 3 bytes: "Cat"
        {"#0V%T!", "UUE"},                      // one character more is tolerated
        {"1Eq3o", "XXE"},                       // "Cat" xxencoded
        {"`", "UUE"},                           // an empty uuencoded line
        {"+", "XXE"},                           // an empty xxencoded line
        {"#0V", ""},                            // too short for either
        {"!!!!!!!!!!!", ""}, {"end", ""},
    };
    for (const auto& c : cases) {
        if (*c.scheme == '\0') {
            EXPECT_TRUE(Raises<EIdException>([&] { ChooseUUEScheme(c.line); }, "Nicht erkannter UUE-Codierungsschema."))
                << c.line;
            continue;
        }
        const auto decoder = ChooseUUEScheme(c.line);
        const bool isXXE = dynamic_cast<TIdDecoderXXE*>(decoder.get()) != nullptr;
        EXPECT_EQ(isXXE ? "XXE" : "UUE", std::string(c.scheme)) << c.line;
    }
}

struct TClassifyCase {
    const char* contentType;
    const char* disposition;
    TDecodedPartKind kind;
    const char* fileName;
};

TEST(MIMEPart, ClassifiesByDispositionAndName) {
    using K = TDecodedPartKind;
    const TClassifyCase cases[] = {
        {"text/plain", "", K::dpkText, ""},
        {"", "", K::dpkText, ""},
        {"application/pdf; name=\"a b.pdf\"", "", K::dpkAttachment, "a b.pdf"},
        {"application/pdf; name=x.pdf; other=1", "", K::dpkAttachment, "x.pdf"},
        {"application/pdf", "ATTACHMENT", K::dpkAttachment, ""},
        {"application/pdf; name=n.pdf", "attachment; filename=\"f.pdf\"", K::dpkAttachment, "f.pdf"},
        {"text/plain", "inline; filename=\"f.txt\"", K::dpkText, ""},
        {"text/plain", "attachment ; filename=x", K::dpkText, ""},
        {"text/plain", "attachment; filename=\"=?windows-1251?Q?=CF.txt?=\"", K::dpkAttachment, "\xCF.txt"},
        {"multipart/alternative; boundary=x", "", K::dpkText, ""},
        {"application/x; name=\"open", "", K::dpkAttachment, "open"},
    };
    TIdMessage message;
    for (const auto& c : cases) {
        TIdMessageDecoderMIME decoder(message);
        decoder.ClassifyPart(c.contentType, c.disposition);
        EXPECT_EQ(decoder.PartKind, c.kind) << c.contentType << " | " << c.disposition;
        EXPECT_EQ(decoder.PartFileName, c.fileName) << c.contentType << " | " << c.disposition;
    }
}

struct TPartHeaderCase {
    const char* header;  // as stored, each line ended by CR LF
    const char* fields;  // PartHeaderFields, joined
    TDecodedPartKind kind;
};

// A part's header is stuffed like the rest of the text; only the line "."
// alone ends the message inside it.
TEST(MIMEPart, AStuffedPartHeaderLineLosesItsFirstDot) {
    using K = TDecodedPartKind;
    const TPartHeaderCase cases[] = {
        {"..x: y\r\nContent-Type: text/plain\r\n\r\n", ".x=y\r\nContent-Type=text/plain\r\n", K::dpkText},
        {"Content-Type: a/b; name=f\r\n..\r\n...\r\n\r\n", "Content-Type=a/b; name=f\r\n.\r\n..\r\n", K::dpkAttachment},
        {"Content-Type: text/plain\r\n.\r\n", "Content-Type=text/plain\r\n", K::dpkUnknown},
    };
    TIdMessage message;
    for (const auto& c : cases) {
        TIdMessageDecoderMIME decoder(message);
        decoder.LineSource = std::make_unique<TMemoryStream>(c.header);
        decoder.ReadPartHeader();
        EXPECT_EQ(decoder.PartHeaderFields.JoinLines(), c.fields) << c.header;
        EXPECT_EQ(decoder.PartKind, c.kind) << c.header;
    }
}

TEST(MIMEPart, ProbeAnswersTheTopBoundaryOrAnEncodedBody) {
    TIdMessage message;
    TIdMessageDecoderInfoMIME probe;
    EXPECT_NE(probe.ProbeLine(message, "--"), nullptr);  // an empty stack matches "--" alone
    EXPECT_EQ(probe.ProbeLine(message, "text"), nullptr);
    message.BoundaryStack.Push("OUTER");
    message.BoundaryStack.Push("INNER");
    EXPECT_NE(probe.ProbeLine(message, "--inner"), nullptr);
    EXPECT_EQ(probe.ProbeLine(message, "--outer"), nullptr);
    message.ContentTransferEncoding = "Base64";
    auto decoder = probe.ProbeLine(message, "QUJD");
    ASSERT_NE(decoder, nullptr);
    auto& mime = dynamic_cast<TIdMessageDecoderMIME&>(*decoder);
    EXPECT_EQ(mime.PendingFirstLine, "QUJD");
    EXPECT_TRUE(mime.BodyIsEncoded);
    EXPECT_EQ(mime.PartBoundary, "INNER");
}

}  // namespace
