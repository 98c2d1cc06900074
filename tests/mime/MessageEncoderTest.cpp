/*
 * These tests check the message encoders and their records. The MIME encoder writes only base64
 * lines of 76 characters. UUE and XXE write a begin line with mode and name, data lines, a fill
 * line and "end". Failures in reading, writing or opening files must raise and leave the output as
 * it was. Encoded runs an encoder over bytes, and Decoded feeds the resulting lines back to a line
 * decoder to check the round trip. The records chosen by attachment encoding produce each form and
 * set the message's multipart content type from its parts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>

#include "ByteMixes.h"
#include "CoderTestSupport.h"
#include "ExpectRaises.h"
#include "ScopedTempFolder.h"
#include "ScratchFile.h"
#include "WriterSupport.h"
#include "base/FixedTexts.h"
#include "base/Streams.h"
#include "mime/IdCoderMIME.h"
#include "mime/IdCoderUUE.h"
#include "mime/IdCoderXXE.h"
#include "mime/IdMessage.h"
#include "mime/IdMessageCoder.h"
#include "mime/IdMessageEncoder.h"

namespace {

std::string Encoded(TIdMessageEncoder& encoder, std::string_view bytes) {
    TMemoryStream source{std::string(bytes)};
    // Even with the source positioned at its end, the encoder must still encode from the first
    // byte.
    source.Seek(0, TSeekOrigin::soEnd);  // encoding starts from the first byte all the same
    TMemoryStream out;
    encoder.EncodeStream(source, out);
    return out.TakeData();
}

// Each line is passed without its line break.
std::string Decoded(TIdDecoder& decoder, const std::vector<std::string>& lines) {
    TMemoryStream out;
    for (const auto& line : lines) decoder.DecodeToStream(line, out);
    return out.TakeData();
}

// ---- MIME: base64 lines only ----

struct MimeCase {
    std::size_t size;
    // Expected lengths of the output lines. Left empty for a nonzero size, it means only the
    // 76-character rule is checked.
    std::vector<std::size_t> lineLengths;
};

// 57 bytes make one 76-character line (57/3*4). 58 bytes add a line of 4, and 114 bytes make two
// full lines.
TEST(MessageEncoderMIME, WritesBase64LinesOf76CharactersAndNothingElse) {
    const MimeCase cases[] = {
        {0, {}}, {1, {4}}, {57, {76}}, {58, {76, 4}}, {114, {76, 76}}, {57 * 4096 + 100, {}},
    };
    for (const auto& c : cases) {
        const std::string bytes = MixBytes(c.size);
        TIdMessageEncoderMIME encoder;
        const std::string text = Encoded(encoder, bytes);
        // Empty input gives empty text, and any other input ends in CR LF.
        EXPECT_TRUE(c.size == 0 || text.ends_with("\r\n")) << c.size;
        const auto lines = CrLfLines(text);
        if (!c.lineLengths.empty() || c.size == 0) {
            std::vector<std::size_t> lengths;
            for (const auto& line : lines) lengths.push_back(line.size());
            EXPECT_EQ(lengths, c.lineLengths) << c.size;
        }
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) ASSERT_EQ(lines[i].size(), 76u) << c.size << " line " << i;
        TIdDecoderMIME decoder;
        EXPECT_EQ(Decoded(decoder, lines), bytes) << c.size;
    }
    TIdMessageEncoderMIME encoder;
    // The 58th byte alone fills a group of four with two fill characters.
    EXPECT_EQ(CrLfLines(Encoded(encoder, std::string(58, 'a'))).back(), "YQ==");
}

// ---- UUE and XXE: a whole block ----

struct BlockCase {
    const char* name;
    bool xxe;
    std::string bytes;
    // Placed in the begin line after "begin", e.g. "begin 644 ".
    std::int32_t permission;
    std::string filename;
    std::string expected;
};

std::ostream& operator<<(std::ostream& os, const BlockCase& c) { return os << c.name; }

class UUEBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(UUEBlockTest, WritesBeginLineDataFillLineAndEnd) {
    const auto& c = GetParam();
    std::unique_ptr<TIdMessageEncoder> encoder;
    if (c.xxe)
        encoder = std::make_unique<TIdMessageEncoderXXE>();
    else
        encoder = std::make_unique<TIdMessageEncoderUUE>();
    // The default permission code is 660.
    EXPECT_EQ(encoder->PermissionCode, 660);
    encoder->PermissionCode = c.permission;
    encoder->Filename = c.filename;
    EXPECT_EQ(Escaped(Encoded(*encoder, c.bytes)), Escaped(c.expected));
}

const std::string M45 = "M" + std::string(60, '!');

// Each block is a begin line, the data lines, a fill line ('`' for UUE, '+' for XXE) and "end".
// Empty input has no data line, and the file name is written as it stands.
INSTANTIATE_TEST_SUITE_P(
    Blocks, UUEBlockTest,
    ::testing::Values(BlockCase{"uue abc", false, "abc", 660, "a.txt", "begin 660 a.txt\r\n#86)C\r\n`\r\nend\r\n"},
                      BlockCase{"xxe abc", true, "abc", 660, "a.txt", "begin 660 a.txt\r\n1MK7X\r\n+\r\nend\r\n"},
                      BlockCase{"uue empty", false, "", 660, "e", "begin 660 e\r\n`\r\nend\r\n"},
                      BlockCase{"mode 644, empty name", false, "", 644, "", "begin 644 \r\n`\r\nend\r\n"},
                      BlockCase{"name as it stands", true, "", 660, "a b\"c", "begin 660 a b\"c\r\n+\r\nend\r\n"}));

// 45 bytes make one data line of 61 characters, a length character plus 60, between the begin line
// and the fill and end lines.
TEST(MessageEncoderUUE, FullAndPartialLines) {
    TIdMessageEncoderUUE encoder;
    encoder.Filename = "f";
    const auto lines45 = CrLfLines(Encoded(encoder, std::string(45, '\x04')));
    ASSERT_EQ(lines45.size(), 4u);
    EXPECT_EQ(lines45[1].size(), 61u);
    EXPECT_EQ(lines45[1][0], 'M');
    // The 46th byte starts its own data line of 5 characters, a length character plus one group of
    // four.
    const auto lines46 = CrLfLines(Encoded(encoder, std::string(46, '\x04')));
    ASSERT_EQ(lines46.size(), 5u);
    EXPECT_EQ(lines46[1], lines45[1]);
    EXPECT_EQ(lines46[2].size(), 5u);
    EXPECT_EQ(lines46[2][0], '!');
    EXPECT_EQ(lines46[3], "`");
    EXPECT_EQ(lines46[4], "end");
}

TEST(MessageEncoderUUE, BigSourcesComeBackWhole) {
    const std::string bytes = MixBytes(45 * 4096 * 2 + 7);
    for (bool xxe : {false, true}) {
        std::unique_ptr<TIdMessageEncoder> encoder;
        std::unique_ptr<TIdDecoder> decoder;
        if (xxe) {
            encoder = std::make_unique<TIdMessageEncoderXXE>();
            decoder = std::make_unique<TIdDecoderXXE>();
        } else {
            encoder = std::make_unique<TIdMessageEncoderUUE>();
            decoder = std::make_unique<TIdDecoderUUE>();
        }
        auto lines = CrLfLines(Encoded(*encoder, bytes));
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines.back(), "end");
        // Data lines lie between the "begin" line and the fill line.
        const std::vector<std::string> data(lines.begin() + 1, lines.end() - 2);
        EXPECT_EQ(Decoded(*decoder, data), bytes) << (xxe ? "XXE" : "UUE");
    }
}

// ---- Failures ----

TEST(MessageEncoder, ShortSourceRaisesAfterTheLinesThatArrived) {
    // Claims 200 bytes, delivers 100: one full line of 57 is written, then
    // the line that cannot be read whole raises.
    codertest::TStingyStream source(MixBytes(200), 7, 100);
    TMemoryStream out;
    TIdMessageEncoderMIME encoder;
    // The short read raises EReadError with the fixed stream-read text.
    EXPECT_TRUE(Raises<EReadError>([&] { encoder.EncodeStream(source, out); }, FixedTexts::StreamReadError));
    EXPECT_EQ(CrLfLines(out.Data()).size(), 1u);
}

TEST(MessageEncoder, ShortWriteRaisesTheWriteError) {
    TMemoryStream source(MixBytes(100));
    codertest::TShortWriteStream out(10);
    TIdMessageEncoderMIME encoder;
    // When the output takes fewer bytes than written, the encoder raises EWriteError with the
    // fixed stream-write text.
    EXPECT_TRUE(Raises<EWriteError>([&] { encoder.EncodeStream(source, out); }, FixedTexts::StreamWriteError));
}

TEST(MessageEncoder, EncodeFileOfAMissingFileWritesNothing) {
    TMemoryStream out;
    TIdMessageEncoderUUE encoder;
    const std::string path = "/nonexistent-rvq/none.bin";
    // The message contains the path and the system's reason, and nothing reaches the output.
    EXPECT_TRUE(
        Raises<EFOpenError>([&] { encoder.EncodeFile(path, out); }, "Datei " + path +
                                                                        " kann nicht ge\xF6"
                                                                        "ffnet werden. No such file or directory"));
    EXPECT_EQ(out.Size(), 0);
}

// Only a regular file is encoded: a named pipe nobody writes into, or a
// folder, is refused at once instead of holding the writer.
TEST(MessageEncoder, EncodeFileRefusesWhatIsNoRegularFile) {
    const TScopedTempFolder folder;
    const std::string pipe = folder.Path() + "/pipe";
    // The pipe gets its own refusal text, while the folder gets the system's reason.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {{pipe, "Keine regul\xE4re Datei"},
                                                         {folder.Path(), "Is a directory"}};
    for (const auto& [path, reason] : cases) {
        TMemoryStream out;
        TIdMessageEncoderMIME encoder;
        EXPECT_TRUE(Raises<EFOpenError>([&] { encoder.EncodeFile(path, out); }, "Datei " + path +
                                                                                    " kann nicht ge\xF6"
                                                                                    "ffnet werden. " +
                                                                                    reason));
        EXPECT_EQ(out.Size(), 0);
    }
}

// 1000 bytes read from a file come back whole after decoding.
TEST(MessageEncoder, EncodeFileReadsTheWholeFile) {
    const TScratchFile file(MixBytes(1000));
    TMemoryStream out;
    TIdMessageEncoderMIME encoder;
    encoder.EncodeFile(file.Path, out);
    TIdDecoderMIME decoder;
    EXPECT_EQ(Decoded(decoder, CrLfLines(out.Data())), MixBytes(1000));
}

// ---- The records: encoder creation and the multipart type ----

TEST(MessageEncoderInfo, EachRecordMakesItsForm) {
    const TScratchFile file("abc");
    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {{"UUE", "begin 660 report.txt\r\n#86)C\r\n`\r\nend\r\n"},
                 {"xxe", "begin 660 report.txt\r\n1MK7X\r\n+\r\nend\r\n"},
                 {"MIME", "YWJj\r\n"}};
    for (const auto& c : cases) {
        TIdMessage msg;
        msg.SetAttachmentEncoding(c.name);
        auto& attachment = msg.Parts.AddAttachment(file.Path);
        attachment.FileName = "report.txt";
        TMemoryStream out;
        attachment.WriteEncoded(out);
        EXPECT_EQ(Escaped(out.Data()), Escaped(c.expected)) << c.name;
    }
}

// The open error passes through WriteEncoded, and nothing is written.
TEST(MessageEncoderInfo, WriteEncodedPassesTheOpenErrorOn) {
    TIdMessage msg;
    auto& attachment = msg.Parts.AddAttachment("/nonexistent-rvq/a.bin");
    TMemoryStream out;
    EXPECT_THROW(attachment.WriteEncoded(out), EFOpenError);
    EXPECT_EQ(out.Size(), 0);
}

struct PrepareCase {
    const char* name;
    const char* parts;  // t: text part, a: attachment, r: attachment with a Content-ID
    std::string expected;
};

// A part with a Content-ID gives multipart/related. Otherwise any attachment gives
// multipart/mixed, and text parts alone give multipart/alternative. With no parts the content type
// is left as it was.
TEST(MessageEncoderInfo, MIMEChoosesTheMultipartTypeByTheParts) {
    const PrepareCase cases[] = {
        {"related wins", "tar",
         "multipart/related; type=\"multipart/alternative\"; boundary=\"=_NextPart_2relrfksadvnqrvqlw3nerasdf\""},
        {"attachments", "a", "multipart/mixed; boundary=\"=_NextPart_2rfkrvqlsadvnqw3nerasdf\""},
        {"attachments and text", "tat", "multipart/mixed; boundary=\"=_NextPart_2rfkrvqlsadvnqw3nerasdf\""},
        {"text only", "t", "multipart/alternative; boundary=\"=_NextPart_2rfkrvqlsadvnqw3nerasdf\""},
        {"no parts", "", "text/html; charset=x"},
    };
    for (const auto& c : cases) {
        TIdMessage msg;
        msg.ContentType = "text/html; charset=x";
        for (const char* p = c.parts; *p != '\0'; ++p) {
            if (*p == 't') msg.Parts.AddText();
            if (*p == 'a' || *p == 'r') msg.Parts.AddAttachment("x");
            // 'r' adds an attachment and then gives the last part a Content-ID.
            if (*p == 'r') msg.Parts.Items(msg.Parts.Count() - 1).ExtraHeaders.WriteValue("Content-ID", "<a1>");
        }
        msg.Parts.Tally();
        FindMessageEncoder("MIME").PrepareMessage(msg);
        EXPECT_EQ(msg.ContentType, c.expected) << c.name;
        // The UUE and XXE records leave the content type as the MIME record set it.
        for (const char* other : {"UUE", "XXE"}) {
            const std::string before = msg.ContentType;
            FindMessageEncoder(other).PrepareMessage(msg);
            EXPECT_EQ(msg.ContentType, before) << other;
        }
    }
}

}  // namespace
