/*
 * Checks the line-wrapped Base64 encoder against a plain reference encoder, known vectors and
 * chosen lengths, and checks that its lower-level writers stay within the length
 * Base64EncodedLength reports. Lines hold at most 76 characters, joined by CRLF with none at the
 * end, so each 57 input bytes fill one line.
 */
#include <gtest/gtest.h>

#include <string>

#include "mail/Base64Lines.h"

namespace {

// An independent, obviously-correct encoder to compare against.
std::string Reference(std::string_view in) {
    // Packs each group of up to three bytes into a 24-bit value, with missing bytes as zero, and
    // emits four characters with '=' for each absent byte: one leftover byte gives two '=', two
    // give one. The text is then cut every 76 characters, with CRLF only between the pieces.
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string plain;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= static_cast<unsigned char>(in[i + 2]);
        plain += a[(v >> 18) & 63];
        plain += a[(v >> 12) & 63];
        plain += i + 1 < in.size() ? a[(v >> 6) & 63] : '=';
        plain += i + 2 < in.size() ? a[v & 63] : '=';
    }
    std::string lines;
    for (std::size_t i = 0; i < plain.size(); i += 76) {
        if (i > 0) lines += "\r\n";
        lines += plain.substr(i, 76);
    }
    return lines;
}

std::string Bytes(std::size_t n) {
    std::string s(n, '\0');
    // Byte i is (i*131+7) mod 256, so i = 0, 1, 2 give 7, 138, 13; because 131 is odd, any 256
    // consecutive bytes hold every value once.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) % 256);
    return s;
}

struct ShapeCase {
    std::size_t inputLength;
    std::size_t outputLength;
    std::string tail;  // how the output ends
};

std::ostream& operator<<(std::ostream& os, const ShapeCase& c) { return os << c.inputLength << " bytes"; }

class Base64ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Base64ShapeTest, LineShapeAndPadding) {
    const auto& c = GetParam();
    const std::string out = Base64EncodeLines(Bytes(c.inputLength));
    EXPECT_EQ(out.size(), c.outputLength);
    EXPECT_EQ(out.size(), Base64EncodedLength(static_cast<std::uint32_t>(c.inputLength)));
    ASSERT_GE(out.size(), c.tail.size());
    EXPECT_EQ(out.substr(out.size() - c.tail.size()), c.tail);
    EXPECT_NE(out.substr(out.size() >= 2 ? out.size() - 2 : 0), "\r\n");
}

// Worked lengths: 58 bytes are one full line of 76, a CRLF, then one byte as four characters
// ending "==", so 76+2+4 = 82; 114 bytes are two full lines with one CRLF between them, 154.
INSTANTIATE_TEST_SUITE_P(Lengths, Base64ShapeTest,
                         ::testing::Values(ShapeCase{0, 0, ""}, ShapeCase{1, 4, "=="}, ShapeCase{2, 4, "="},
                                           ShapeCase{3, 4, ""}, ShapeCase{56, 76, "="}, ShapeCase{57, 76, ""},
                                           ShapeCase{58, 82, "=="}, ShapeCase{114, 154, ""}));

TEST(Base64Lines, MatchesAReferenceEncoderForEveryLengthUpTo400) {
    for (std::size_t n = 0; n <= 400; ++n) {
        const std::string in = Bytes(n);
        ASSERT_EQ(Base64EncodeLines(in), Reference(in)) << n;
    }
}

TEST(Base64Lines, KnownVectorsAndSpecialBytes) {
    EXPECT_EQ(Base64EncodeLines("Man"), "TWFu");
    EXPECT_EQ(Base64EncodeLines("user"), "dXNlcg==");
    EXPECT_EQ(Base64EncodeLines(std::string("\0\xFF\r\n", 4)), "AP8NCg==");
    const std::string out = Base64EncodeLines(std::string(114, '\xFF'));
    EXPECT_EQ(out.find("\r\n"), 76u);
    EXPECT_EQ(out.rfind("\r\n"), 76u);
}

// 119 bytes are two full lines and a five-byte tail. The eight '#' bytes after the reported length
// must stay untouched, and both a zero-byte tail and 56 bytes, one short of a full line, must
// write nothing.
TEST(Base64Lines, LowLevelPiecesWriteNothingBeyondTheirShare) {
    const std::string in = Bytes(57 * 2 + 5);
    const auto n = static_cast<std::uint32_t>(in.size());
    std::string buffer(Base64EncodedLength(n) + 8, '#');
    Base64EncodeBuffer(reinterpret_cast<const unsigned char*>(in.data()), n, buffer.data());
    EXPECT_EQ(buffer.substr(buffer.size() - 8), std::string(8, '#'));
    EXPECT_EQ(buffer.substr(0, buffer.size() - 8), Reference(in));

    std::string nothing(4, '#');
    Base64EncodeTail(reinterpret_cast<const unsigned char*>(in.data()), 0, nothing.data());
    Base64EncodeFullLines(reinterpret_cast<const unsigned char*>(in.data()), 56, nothing.data());
    EXPECT_EQ(nothing, "####");
}

}  // namespace
