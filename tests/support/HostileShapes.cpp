/*
 * Builds the hostile .eml texts from plain string pieces. Folded breaks a long header value into
 * continuation lines, and Base64Lines encodes a body as base64 in CRLF-ended lines of FoldWidth
 * characters. Each builder appends one fixed item count times, so the message grows linearly with
 * count.
 */
#include "HostileShapes.h"

namespace {

constexpr std::size_t FoldWidth = 76;

// text cut into lines of FoldWidth, each but the first starting with a blank.
std::string Folded(const std::string& text) {
    std::string folded;
    for (std::size_t at = 0; at < text.size(); at += FoldWidth) {
        // Continuations start with CRLF and a blank, so a header reader joins them back: 200
        // characters give pieces of 76, 76 and 48.
        if (at > 0) folded += "\r\n ";
        folded.append(text, at, FoldWidth);
    }
    return folded;
}

std::string Base64Lines(const std::string& bytes) {
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The last group may hold only 1 or 2 bytes; the missing bytes are taken as zero.
        const std::size_t count = bytes.size() - i < 3 ? bytes.size() - i : 3;
        unsigned bits = 0;
        for (std::size_t k = 0; k < 3; ++k)
            bits = bits << 8 | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // With count bytes present, count+1 characters carry data and the rest are '=': one byte
        // gives two letters and "==".
        for (std::size_t k = 0; k < 4; ++k) encoded += k <= count ? Alphabet[(bits >> (18 - 6 * k)) & 0x3F] : '=';
        column += 4;
        // 76 is a multiple of 4, so the column reaches it exactly: a break after every 19 groups,
        // or 57 input bytes.
        if (column == FoldWidth) {
            encoded += "\r\n";
            column = 0;
        }
    }
    // The encoded text always ends with CRLF.
    return encoded + "\r\n";
}

}  // namespace

std::string MessageWithBareCrLines(std::size_t count) {
    std::string text;
    // count times "line\r" is exactly count*5 bytes.
    text.reserve(count * 5);
    for (std::size_t i = 0; i < count; ++i) text += "line\r";
    return "From: a@example.org\r\nSubject: lines\r\nContent-Type: text/plain\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           Base64Lines(text);
}

std::string MessageWithEncodedWordSubject(std::size_t count) {
    std::string eml = "From: a@example.org\r\nSubject:";
    for (std::size_t i = 0; i < count; ++i)
        eml += i % 2 == 0 ? " =?ISO-8859-1?Q?w?=\r\n" : " =?WINDOWS-1251?B?dw==?=\r\n";
    return eml + "\r\nbody\r\n";
}

std::string MessageWithLongQuotedLocalPart(std::size_t count) {
    return "From: a@example.org\r\nTo: " + Folded("<\"" + std::string(count, '[') + "\"@example.org>") +
           "\r\nSubject: address\r\n\r\nbody\r\n";
}

std::string MessageWithLongBoundaryAndPreamble(std::size_t count) {
    const std::string boundary(count, 'b');
    std::string eml = "From: a@example.org\r\nContent-Type: multipart/mixed;\r\n " +
                      Folded("boundary=\"" + boundary + "\"") + "\r\n\r\n";
    eml.reserve(eml.size() + count * 3 + 64);
    // No boundary line is ever written, so every "p" line is preamble.
    for (std::size_t i = 0; i < count; ++i) eml += "p\r\n";
    return eml + "text after the preamble\r\n";
}

std::string MessageWithManyHeaderLines(std::size_t count) {
    std::string eml =
        "From: Ann <a@example.org>\r\nTo: b@example.org\r\nCc: c@example.org\r\nSubject: many lines\r\n"
        "Date: Thu, 17 Dec 2026 10:00:00 +0000\r\nMessage-ID: <1@example.org>\r\nReply-To: d@example.org\r\n";
    // i % 1000 repeats the names, so with a count above 1000 the same field names appear more than
    // once.
    for (std::size_t i = 0; i < count; ++i) eml += "X-" + std::to_string(i % 1000) + ": v\r\n";
    return eml + "\r\nbody\r\n";
}

std::string MessageWithFoldedSubject(std::size_t count) {
    std::string eml = "From: a@example.org\r\nSubject: first";
    for (std::size_t i = 0; i < count; ++i) eml += "\r\n word";
    return eml + "\r\n\r\nbody\r\n";
}
