#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "CoderTestSupport.h"
#include "base/StrUtils.h"
#include "base/Strings.h"
#include "mime/IdCoderMIME.h"
#include "mime/IdCoderQuotedPrintable.h"
#include "mime/IdCoderUUE.h"
#include "mime/IdCoderXXE.h"

namespace {

using codertest::Decode;

// ---- round trips ----

TEST(RoundTrip, Base64ForEveryLengthUpTo200) {
    std::mt19937 rng(2108);
    TIdEncoderMIME encoder;
    TIdDecoderMIME decoder;
    for (std::size_t n = 0; n <= 200; ++n) {
        const std::string bytes = RandomBytes(rng, n);
        const std::string text = encoder.EncodeText(bytes);
        ASSERT_EQ(text.size(), (n + 2) / 3 * 4) << n;
        ASSERT_EQ(Decode(decoder, text), bytes) << n;
    }
}

struct LineCoderCase {
    const char* name;
    TIdEncoderClass encoderClass;
    codertest::TDecoderKind decoderKind;
};

std::ostream& operator<<(std::ostream& os, const LineCoderCase& c) { return os << c.name; }

class LineCoderRoundTrip : public ::testing::TestWithParam<LineCoderCase> {};

// As a message is written and read: lines of 45 bytes and a shorter last one.
TEST_P(LineCoderRoundTrip, EveryLengthUpTo200InLinesOf45Bytes) {
    const auto& c = GetParam();
    std::mt19937 rng(2110);
    const auto encoder = c.encoderClass();
    const auto decoder = codertest::MakeDecoder(c.decoderKind);
    for (std::size_t n = 0; n <= 200; ++n) {
        const std::string bytes = RandomBytes(rng, n);
        TMemoryStream source(bytes);
        TMemoryStream decoded;
        while (source.Position() < source.Size()) {
            const auto before = source.Position();
            const std::string line = encoder->Encode(source, 45);
            const auto taken = static_cast<std::size_t>(source.Position() - before);
            ASSERT_EQ(line.size(), 1 + (taken + 2) / 3 * 4) << n;
            decoder->DecodeToStream(line, decoded);
        }
        ASSERT_EQ(Escaped(decoded.Data()), Escaped(bytes)) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Alphabets, LineCoderRoundTrip,
    ::testing::Values(LineCoderCase{"UUE", &CreateInstance<TIdEncoderUUE, TIdEncoder>, codertest::TDecoderKind::UUE},
                      LineCoderCase{"XXE", &CreateInstance<TIdEncoderXXE, TIdEncoder>, codertest::TDecoderKind::XXE}),
    [](const auto& info) { return std::string(info.param.name); });

// Text of any bytes whose line breaks come as CR LF pairs, whose last byte is
// no blank or TAB (the encoder leaves a final blank as it is, and the decoder
// drops it), with blanks, TABs, "=" and line breaks common enough to meet
// every rule.
std::string RandomText(std::mt19937& rng, std::size_t n) {
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<int> byte(0, 255);
    static const char* const Specials[] = {"\r\n", " ", "\t", "="};
    std::string s;
    while (s.size() < n) {
        const int p = pick(rng);
        if (p < 4) {
            s += Specials[p];
        } else if (const char c = static_cast<char>(byte(rng)); c != '\r' && c != '\n') {
            s += c;
        }
    }
    s.resize(n);
    if (!s.empty() && s.back() == '\r') s.back() = 'r';
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.back() = '.';
    return s;
}

TEST(RoundTrip, QuotedPrintableTextsDecodedWhole) {
    std::mt19937 rng(2111);
    TIdEncoderQuotedPrintable encoder;
    TIdDecoderQuotedPrintable decoder;
    for (int round = 0; round < 20; ++round) {
        for (std::size_t n = 0; n <= 200; ++n) {
            const std::string text = RandomText(rng, n);
            const std::string encoded = encoder.EncodeText(text);
            ASSERT_EQ(Escaped(Decode(decoder, encoded)), Escaped(text)) << Escaped(encoded);
        }
    }
}

// As the message writer and reader treat a text line: the line with CR LF
// encoded on its own, the result split into lines and each decoded with CR LF
// added. A line may end in blanks here: before the break they are escaped.
TEST(RoundTrip, QuotedPrintableLineByLine) {
    std::mt19937 rng(2114);
    std::uniform_int_distribution<int> lineLength(0, 180);
    TIdDecoderQuotedPrintable decoder;
    for (int i = 0; i < 1000; ++i) {
        std::string line = RandomText(rng, static_cast<std::size_t>(lineLength(rng)));
        for (auto& c : line)
            if (c == '\r' || c == '\n') c = '-';
        if (i % 3 == 0) line += i % 2 == 0 ? " " : "\t ";
        const std::string encoded = TIdEncoder::EncodeOnce<TIdEncoderQuotedPrintable>(line + "\r\n");
        TStringList received;
        received.SplitLines(encoded);
        TMemoryStream decoded;
        for (const auto& part : received) decoder.DecodeToStream(std::string(part) + "\r\n", decoded);
        ASSERT_EQ(Escaped(decoded.Data()), Escaped(line + "\r\n")) << Escaped(encoded);
    }
}

// Decodes text the way the part reader hands it over: one line at a time,
// each with its line break.
std::string DecodeLineByLine(std::string_view text) {
    TIdDecoderQuotedPrintable decoder;
    TMemoryStream decoded;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        decoder.DecodeToStream(text.substr(start, end - start), decoded);
        start = end;
    }
    return decoded.Data();
}

// A text line longer than one 8192-byte chunk with a blank or TAB right at
// the chunk's edge: before a line break it is escaped, wherever the break
// lands, so it survives decoding. (The decoder gives an escaped blank before
// a bare LF back with CR LF: only the text up to the break is compared.)
TEST(RoundTrip, QuotedPrintableBlankAtAChunkEdgeSurvives) {
    constexpr std::size_t Chunk = TIdEncoderQuotedPrintable::ChunkSize;
    for (const std::size_t at : {Chunk - 1, Chunk, Chunk + 1}) {
        for (const char blank : {' ', '\t'}) {
            for (const std::string after : {"\r\n", "\n", "more text\r\n", "more text"}) {
                const std::string text = std::string(at, 'x') + blank + after;
                const std::string encoded = TIdEncoderQuotedPrintable().EncodeText(text);
                const std::string lineText = text.substr(0, text.find_first_of("\r\n"));
                ASSERT_EQ(Escaped(DecodeLineByLine(encoded).substr(0, lineText.size())), Escaped(lineText))
                    << at << " " << Escaped(after);
            }
            // At the very end of the input no break follows: the blank is
            // written as it is there, as in a short text.
            const std::string text = std::string(at, 'x') + blank;
            const std::string encoded = TIdEncoderQuotedPrintable().EncodeText(text);
            EXPECT_TRUE(encoded.ends_with(std::string("x") + blank)) << at;
        }
    }
}

// ---- real-world messages (copies of four corpus messages in tests/data/corpus) ----

std::vector<std::string> CorpusLines(const std::string& name) {
    const std::string bytes = FileBytes(std::string(RQ_TEST_DATA_DIR) + "/corpus/" + name);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The body lines of the section that marker opens: those after the marker
// line (and, with a header, after the empty line that ends it) up to a line
// that begins with stop, or the end.
std::vector<std::string> SectionBody(const std::vector<std::string>& lines, std::string_view marker, bool header,
                                     std::string_view stop) {
    std::size_t i = 0;
    while (i < lines.size() && lines[i].find(marker) == std::string::npos) ++i;
    if (header)
        while (i < lines.size() && !lines[i].empty()) ++i;
    std::vector<std::string> body;
    for (++i; i < lines.size(); ++i) {
        if (!stop.empty() && lines[i].starts_with(stop)) break;
        body.push_back(lines[i]);
    }
    return body;
}

std::string Expected(const std::string& name) { return FileBytes(std::string(RQ_CODER_DATA_DIR) + "/" + name); }

struct CorpusCase {
    const char* name;
    const char* message;
    const char* marker;  // a line of the section's header, or the line that opens it
    bool header;
    const char* stop;  // the line that ends the section
    codertest::TDecoderKind kind;
    const char* expected;  // what an independent standard decoder gives
};

std::ostream& operator<<(std::ostream& os, const CorpusCase& c) { return os << c.message << " " << c.kind; }

class CorpusBodies : public ::testing::TestWithParam<CorpusCase> {};

// Lines go to the decoder as the part readers hand them over: base64 lines
// that are not empty, quoted-printable lines with CR LF, uuencoded lines that
// are not blank, up to "end".
TEST_P(CorpusBodies, DecodeAsAStandardDecoderDoes) {
    const auto& c = GetParam();
    const auto body = SectionBody(CorpusLines(c.message), c.marker, c.header, c.stop);
    ASSERT_GT(body.size(), 3u);
    const auto decoder = codertest::MakeDecoder(c.kind);
    TMemoryStream out;
    for (const auto& line : body) {
        if (c.kind == codertest::TDecoderKind::QuotedPrintable) {
            decoder->DecodeToStream(line + "\r\n", out);
        } else if (c.kind == codertest::TDecoderKind::UUE) {
            if (!TrimBlanks(line).empty()) decoder->DecodeToStream(line, out);
        } else if (!line.empty()) {
            decoder->DecodeToStream(line, out);
        }
    }
    const std::string expected = Expected(c.expected);
    ASSERT_FALSE(expected.empty());
    const std::string& got = out.Data();
    const auto [g, e] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    EXPECT_TRUE(g == got.end() && e == expected.end()) << "first difference at byte " << (g - got.begin()) << " of "
                                                       << got.size() << " (expected " << expected.size() << ")";
}

INSTANTIATE_TEST_SUITE_P(Messages, CorpusBodies,
                         ::testing::Values(CorpusCase{"Base64Gif", "cpython-msg_07.eml", "filename=\"dingusfish.gif\"",
                                                      true, "--BOUNDARY", codertest::TDecoderKind::MIME,
                                                      "dingusfish.gif"},
                                           CorpusCase{"QuotedPrintableGerman", "mime4j-german-qp.eml", "From: ", true,
                                                      "", codertest::TDecoderKind::QuotedPrintable, "german-qp.txt"},
                                           CorpusCase{"QuotedPrintableForward", "mime4j-ak-0696.eml",
                                                      "X-Mozilla-Status", true, "--------------70522FC73543",
                                                      codertest::TDecoderKind::QuotedPrintable, "ak-0696-qp.txt"},
                                           CorpusCase{"UuencodedGif", "mime4j-uu-zeegee.eml", "begin 644 zeegee.gif",
                                                      false, "end", codertest::TDecoderKind::UUE, "zeegee.gif"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
