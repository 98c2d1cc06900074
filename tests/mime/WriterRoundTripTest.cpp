// Messages written by the writer and read back: by this program's reader
// (in the stored fetched form) and by Python's email package, which stands
// for the other mail programs the written text must satisfy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "RoundTripMessages.h"
#include "ScopedTempFolder.h"
#include "ScratchFile.h"
#include "Sha256.h"
#include "WriterSupport.h"
#include "base/ViewStream.h"
#include "mime/IdMessage.h"

namespace {

std::string WrittenText(const TRoundTripCase& c) {
    TIdMessage msg;
    BuildMessage(c, msg, "Round trip");
    return WrittenText(msg);
}

class WriterRoundTrip : public ::testing::TestWithParam<TRoundTripCase> {
protected:
    TScopedTempFolder FTemp;
};

TEST_P(WriterRoundTrip, TheReaderGivesBackTheLinesAndTheFiles) {
    const auto& c = GetParam();
    const std::string stored = WrittenText(c) + ".\r\n";
    TIdMessage read;
    TViewStream stream(stored);
    read.ParseFromStream(stream, false);
    EXPECT_EQ(read.Subject, "Round trip");
    EXPECT_EQ(ReadBackDifferences(c, read), std::vector<std::string>{});
}

std::string Hex(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += Digits[b >> 4];
        hex += Digits[b & 15];
    }
    return hex;
}

Lines WithoutTrailingEmptyLines(Lines lines) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// What the checker script should print for the case: no defect, the text
// as the reader gives it (trailing empty lines are layout), every file.
std::string ExpectedCheck(const TRoundTripCase& c) {
    std::ostringstream out;
    out << "defects 0\n";
    std::vector<Lines> texts = c.readTexts;
    if (texts.empty()) texts.push_back(c.readBody);
    std::size_t index = 0;
    for (const auto& text : texts) {
        if (text.empty()) continue;  // the section that holds the alternative block
        for (const auto& line : WithoutTrailingEmptyLines(text)) out << "text " << index << " " << Hex(line) << "\n";
        ++index;
    }
    for (const auto& a : c.attachments) {
        const std::string bytes = FileBytes(a.file->Path);
        out << "attachment " << Hex(a.name) << " " << bytes.size() << " " << Sha256Hex(bytes) << "\n";
    }
    return out.str();
}

// One run of the checker over several files: its output for each, in order.
std::vector<std::string> RunChecker(const std::vector<std::string>& paths) {
    std::string command = "python3 '" RQ_EMAIL_CHECK_SCRIPT "'";
    for (const auto& path : paths) command += " '" + path + "'";
    command += " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::vector<std::string> outputs;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        const std::string line = buffer;
        if (line.starts_with("message ") || outputs.empty()) outputs.emplace_back();
        if (!line.starts_with("message ")) outputs.back() += line;
    }
    return outputs;
}

// Python starts slowly: every message goes through one run of the checker.
TEST(WriterRoundTripPython, PythonsEmailPackageReadsTheSameTextAndFiles) {
    if (std::system("python3 -c 'import email' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const auto cases = RoundTripCases();
    std::vector<TScratchFile> written;
    std::vector<std::string> paths;
    for (const auto& c : cases) {
        written.emplace_back(WrittenText(c));
        paths.push_back(written.back().Path);
    }
    const auto outputs = RunChecker(paths);
    ASSERT_EQ(outputs.size(), cases.size()) << (outputs.empty() ? "" : outputs.front());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(outputs[i], ExpectedCheck(cases[i])) << cases[i].name;
}

INSTANTIATE_TEST_SUITE_P(Messages, WriterRoundTrip, ::testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) { return TestNameOf(info.param); });

}  // namespace

// ---- read(write(m)) == m over varied messages ----

// Random messages of every shape the writer lays out, with lines that test
// its rules: dots at the start, blanks and TABs at the end, "=", 8-bit bytes,
// lines long enough for soft breaks. No text ends in an empty line, since
// the layout's own empty lines follow the text.
class TRandomMessages {
public:
    explicit TRandomMessages(unsigned seed) : FRandom(seed) {}

    Lines Text() {
        Lines lines(Pick(1, 6));
        for (auto& line : lines) line = Line();
        if (lines.back().empty()) lines.back() = ".";
        return lines;
    }

    std::string Bytes() {
        const std::size_t sizes[] = {0, 1, 10, 14, 44, 45, 46, 57, 58, 59, 300};
        std::string bytes(sizes[Pick(0, 10)], '\0');
        for (auto& b : bytes) b = static_cast<char>(Pick(0, 255));
        return bytes;
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(FRandom); }

private:
    std::string Line() {
        static const std::string Pieces[] = {".", "..", "a", "Zeile", " ", "\t", "=", "=3D", "\xE9", "\xFF", "x"};
        std::string line;
        const int length = Pick(0, 3) == 0 ? Pick(60, 160) : Pick(0, 12);
        while (static_cast<int>(line.size()) < length) line += Pieces[Pick(0, 10)];
        // A line of the body that starts a uuencoded block would be one.
        if (line.starts_with("begin")) line.insert(0, "x");
        return line;
    }

    std::mt19937 FRandom;
};

struct TShape {
    TIdMessageEncoding encoding;
    const char* attachmentEncoding;
    int textParts;
    int attachments;
};

TEST(WriterRoundTripProperty, ReadingWhatWasWrittenGivesTheMessageBack) {
    const TScopedTempFolder temp;
    TRandomMessages random(20261217);
    const TShape shapes[] = {
        {TIdMessageEncoding::meMIME, "MIME", 0, 0}, {TIdMessageEncoding::meMIME, "MIME", 1, 0},
        {TIdMessageEncoding::meMIME, "MIME", 3, 0}, {TIdMessageEncoding::meMIME, "MIME", 0, 2},
        {TIdMessageEncoding::meMIME, "MIME", 2, 3}, {TIdMessageEncoding::meUU, "UUE", 0, 3},
        {TIdMessageEncoding::meUU, "XXE", 0, 3},
    };
    for (int round = 0; round < 30; ++round) {
        for (const auto& shape : shapes) {
            TIdMessage msg;
            msg.SetEncoding(shape.encoding);
            msg.SetAttachmentEncoding(shape.attachmentEncoding);
            const Lines body = random.Text();
            for (const auto& line : body) msg.Body.AppendLine(line);
            std::vector<Lines> texts;
            for (int i = 0; i < shape.textParts; ++i) {
                texts.push_back(random.Text());
                auto& part = msg.Parts.AddText();
                for (const auto& line : texts.back()) part.Body.AppendLine(line);
            }
            std::vector<std::string> files;
            std::vector<TScratchFile> scratch;
            for (int i = 0; i < shape.attachments; ++i) {
                files.push_back(random.Bytes());
                scratch.emplace_back(files.back());
                msg.Parts.AddAttachment(scratch.back().Path).FileName = "f" + std::to_string(i) + ".bin";
            }
            const std::string stored = WrittenText(msg) + ".\r\n";

            TIdMessage read;
            TViewStream stream(stored);
            ASSERT_NO_THROW(read.ParseFromStream(stream, false)) << stored;
            // With attachments and no text parts the Body is the first text.
            if (shape.attachments > 0 && shape.textParts == 0 && shape.encoding == TIdMessageEncoding::meMIME)
                texts.insert(texts.begin(), body);
            std::vector<Lines> readTexts;
            std::vector<std::string> readFiles;
            for (const auto& part : read.Parts) {
                if (const auto* text = dynamic_cast<const TIdText*>(part.get()))
                    if (!text->ContentType().starts_with("multipart/"))
                        readTexts.push_back(WithoutTrailingEmptyLines(text->Body.Items()));
                if (const auto* attachment = dynamic_cast<const TIdAttachment*>(part.get()))
                    readFiles.push_back(FileBytes(attachment->StoredPath));
            }
            EXPECT_EQ(readTexts, texts) << stored;
            EXPECT_TRUE(readFiles == files) << stored;
            if (texts.empty()) {
                EXPECT_EQ(WithoutTrailingEmptyLines(read.Body.Items()), body) << stored;
            }
        }
        if (HasFailure()) break;
    }
}

// ---- header lines that begin with a dot ----

namespace {

struct TDottedHeaderCase {
    const char* name;
    bool noEncode;  // the lines are the raw header written as it stands; else extra header lines
    Lines lines;
};

// The writer stuffs every header line that begins with "."; the reader takes
// the stuffing off again, so the lines come back as they were given.
TEST(WriterRoundTripHeader, HeaderLinesBeginningWithADotReadBackAsTheyWere) {
    const TDottedHeaderCase cases[] = {
        {"a header name that begins with a dot", false, {".x: y"}},
        {"a dot alone between two lines", false, {"X-Before: 1", ".", "X-After: 2"}},
        {"lines of several dots", false, {"..", "...: three", "..two: z"}},
        {"the raw header of NoEncode", true, {"Subject: raw", ".", "..two", ".x: y"}},
    };
    for (const auto& c : cases) {
        TIdMessage msg;
        msg.Date = 1;
        msg.NoEncode = c.noEncode;
        for (const auto& line : c.lines) (c.noEncode ? msg.HeaderLines : msg.ExtraHeaders).AppendLine(line);
        msg.Body.AppendLine("body");
        const std::string stored = WrittenText(msg) + ".\r\n";

        TIdMessage read;
        TViewStream stream(stored);
        read.ParseFromStream(stream, false);
        const Lines header = read.HeaderLines.Items();
        if (c.noEncode) {
            EXPECT_EQ(header, c.lines) << c.name;
        } else {
            const auto first = std::find(header.begin(), header.end(), c.lines.front());
            EXPECT_EQ(Lines(first, first + std::min<std::ptrdiff_t>(header.end() - first, std::ssize(c.lines))),
                      c.lines)
                << c.name << "\n"
                << stored;
        }
        EXPECT_EQ(read.Body.Items(), Lines{"body"}) << c.name;
    }
}

}  // namespace
