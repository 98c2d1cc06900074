/*
 * Builds .eml texts of a chosen size for benchmarks, all starting from one fixed header block with
 * LF line ends. Attachment bytes come from RepeatableBytes, so the same size and seed always give
 * the same message. Text bodies repeat fixed lines until the requested size is reached, so they
 * end at a line break and may run past the size by up to one line.
 */
#include "MessageBuilder.h"

#include <string_view>

#include "mail/Base64Lines.h"

namespace {

std::string RepeatableBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // The seed is spread by a multiply and offset by 1; each byte is then the low 8 bits of the
    // state after three shift-xor steps.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x);
    }
    return bytes;
}

constexpr const char* Header =
    "From: Sender <sender@example.org>\n"
    "To: receiver@example.org\n"
    "Subject: benchmark\n"
    "Date: Tue, 15 Dec 2026 10:30:15 +0300\n"
    "MIME-Version: 1.0\n";

// Lines of windows-1251 letters and ASCII words, some starting with ".",
// about bytes of them in all.
void AppendLetterLines(std::string& eml, std::size_t bytes) {
    static const std::string_view Lines[] = {
        "\xC7\xE4\xF0\xE0\xE2\xF1\xF2\xE2\xF3\xE9\xF2\xE5! This is an ordinary line of a long letter,",
        "\xF1 \xF0\xF3\xF1\xF1\xEA\xE8\xEC\xE8 \xF1\xEB\xEE\xE2\xE0\xEC\xE8 and plain words mixed together.",
        ".a line that starts with a dot", "", "short"};
    const std::size_t start = eml.size();
    // Appends whole lines until at least bytes have been added: with bytes 10 and a first line
    // longer than that, one line is appended. The five lines cycle in table order, the empty and
    // dot-led ones included.
    for (std::size_t i = 0; eml.size() - start < bytes; ++i) eml.append(Lines[i % 5]).append("\n");
}

}  // namespace

std::string MessageWithBase64Attachment(std::size_t attachmentBytes) {
    std::string eml = Header;
    // Two parts, a short text and then the attachment, closed by "--=_big--" after it.
    eml += "Content-Type: multipart/mixed; boundary=\"=_big\"\n\n--=_big\nContent-Type: text/plain\n\nSee the file.\n";
    eml +=
        "--=_big\nContent-Type: application/octet-stream; name=\"big.bin\"\n"
        "Content-Transfer-Encoding: base64\nContent-Disposition: attachment; filename=\"big.bin\"\n\n";
    // Seed 1 fixes the attachment's bytes for a given size.
    eml += Base64EncodeLines(RepeatableBytes(attachmentBytes, 1));
    eml += "\n--=_big--\n";
    return eml;
}

std::string MessageWithSmallParts(int count, int attachmentEvery) {
    std::string eml = Header;
    eml += "Content-Type: multipart/mixed; boundary=\"=_small\"\n\npreamble\n";
    for (int i = 0; i < count; ++i) {
        eml += "--=_small\n";
        // Every attachmentEvery-th part, counting from 1, is an attachment: with 3, the parts at i
        // = 2, 5, 8 and so on. A value of 0 or less gives text parts only.
        if (attachmentEvery > 0 && i % attachmentEvery == attachmentEvery - 1) {
            eml += "Content-Type: application/octet-stream; name=\"part" + std::to_string(i) +
                   ".bin\"\nContent-Transfer-Encoding: base64\n\n";
            // Each attachment is 300 bytes seeded by its index, so two attachments in one message
            // never share a seed.
            eml += Base64EncodeLines(RepeatableBytes(300, static_cast<unsigned>(i))) + "\n";
        } else {
            eml += "Content-Type: text/plain; charset=us-ascii\n\nPart " + std::to_string(i) +
                   " of the message.\nA second line of text.\n";
        }
    }
    eml += "--=_small--\n";
    return eml;
}

std::string MessageWithQuotedPrintableBody(std::size_t encodedBytes) {
    // The first line ends in "=", a quoted-printable soft break that joins it to the next line.
    static const std::string_view Lines[] = {
        "=CF=F0=E8=E2=E5=F2, =FD=F2=EE =F2=E5=EA=F1=F2 =E2 quoted-printable =E8 =EE=E1=FB=F7=ED=FB=E9 text =",
        "continued after a soft break, with a =3D sign and plain ASCII words here",
        ".a line that starts with a dot (stuffed in transport)", "Trailing blanks vanish   ",
        "=D1=EB=EE=E2=E0 =E8 words mixed together in one line of ordinary length"};
    std::string eml = Header;
    eml += "Content-Type: text/plain; charset=windows-1251\nContent-Transfer-Encoding: quoted-printable\n\n";
    const std::size_t start = eml.size();
    // Stops once at least encodedBytes of body have been written, cycling through the five lines
    // in order.
    for (std::size_t i = 0; eml.size() - start < encodedBytes; ++i) eml.append(Lines[i % 5]).append("\n");
    return eml;
}

std::string MessageWithTextBody(std::size_t bodyBytes) {
    std::string eml = Header;
    eml += "Content-Type: text/plain; charset=windows-1251\n\n";
    AppendLetterLines(eml, bodyBytes);
    return eml;
}

std::string MessageWithTextParts(int count, std::size_t partBytes) {
    std::string eml = Header;
    eml += "Content-Type: multipart/mixed; boundary=\"=_texts\"\n\n";
    // Each part gets its own partBytes of lines. The message has no preamble: the first boundary
    // follows the header's blank line directly.
    for (int i = 0; i < count; ++i) {
        eml += "--=_texts\nContent-Type: text/plain; charset=windows-1251\n\n";
        AppendLetterLines(eml, partBytes);
    }
    eml += "--=_texts--\n";
    return eml;
}
