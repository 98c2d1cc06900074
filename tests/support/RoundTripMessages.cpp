/*
 * Lists the round-trip cases and the two steps the tests take with each. BuildMessage fills a
 * TIdMessage from a case. After the message has been written and read back, ReadBackDifferences
 * compares the result with the case's expected Body, text parts and attachments. The attachment
 * files come from one shared TFiles, made on first use and kept for the rest of the run, so all
 * cases point at the same scratch files.
 */
#include "RoundTripMessages.h"

#include <cctype>

namespace {

struct TFiles {
    TScratchFile ten{MixBytes(10)};
    TScratchFile zero{""};
    // A uuencoded line of 14 bytes begins with "."
    TScratchFile fiftyNine{MixBytes(59)};
    TScratchFile big{MixBytes(5000)};
};

// A function-local static, so the files are written once when first needed and removed only when
// the program ends.
const TFiles& Files() {
    static const TFiles files;
    return files;
}

// Has a line that is only a dot, lines starting with one or two dots and an empty line, to
// exercise the dot handling of the stored form.
const Lines DottedBody = {"Hello", ".", "..x", "", ".end"};

// For difference texts only: each line goes in plain quotes with no escaping, e.g. { "a" "" }.
std::string Quoted(const Lines& lines) {
    std::string text = "{";
    for (const auto& line : lines) text += " \"" + line + "\"";
    return text + " }";
}

}  // namespace

std::vector<TRoundTripCase> RoundTripCases() {
    const TFiles& f = Files();
    const auto m = TIdMessageEncoding::meMIME;
    const auto u = TIdMessageEncoding::meUU;
    const std::vector<TAttachmentSpec> three = {{"ten.bin", &f.ten}, {"zero.bin", &f.zero}, {"big.dat", &f.big}};
    const std::vector<TAttachmentSpec> blocks = {
        {"ten.bin", &f.ten}, {"zero.bin", &f.zero}, {"59.bin", &f.fiftyNine}, {"big.dat", &f.big}};
    // Fields in order: name, encoding, attachment encoding, body, text parts, attachments,
    // expected Body, expected text parts. In the MIME cases with parts, the expected Body is the
    // preamble. The written body either comes back as the first text part or, in the cases with
    // text parts, not at all. Text parts read back carry one or two extra empty lines. With UUE
    // and XXE the body comes back followed by five empty lines, with no text parts.
    return {
        {"plain", m, "MIME", DottedBody, {}, {}, DottedBody, {}},
        {"two text parts",
         m,
         "MIME",
         {"not written"},
         {{"one", ".", "..x"},
          {"two", std::string(72, 'q') + ".soft",
           "Gr\xFC\xDF"
           "e ",
           ""}},
         {},
         {Lines{"This is a multi-part message in MIME format", ""}},
         {{"one", ".", "..x", ""},
          {"two", std::string(72, 'q') + ".soft",
           "Gr\xFC\xDF"
           "e ",
           "", ""}}},
        {"text and two attachments",
         m,
         "MIME",
         DottedBody,
         {},
         {{"ten.bin", &f.ten}, {"zero.bin", &f.zero}},
         {"This is a multi-part message in MIME format", ""},
         {Lines{"Hello", ".", "..x", "", ".end", ""}}},
        {"two text parts and attachments",
         m,
         "MIME",
         {"not written"},
         {{".a"}, {"b"}},
         three,
         {"This is a multi-part message in MIME format", "", ""},
         {Lines{}, Lines{".a", "", ""}, Lines{"b", "", ""}}},
        {"related attachment",
         m,
         "MIME",
         {"See the picture."},
         {},
         {{"pic.bin", &f.ten, "<pic1@example.org>"}, {"ten.bin", &f.ten}},
         {"This is a multi-part message in MIME format", ""},
         {Lines{"See the picture.", ""}}},
        {"uuencoded", u, "UUE", DottedBody, {}, blocks, {"Hello", ".", "..x", "", ".end", "", "", "", "", ""}, {}},
        {"xxencoded", u, "XXE", DottedBody, {}, blocks, {"Hello", ".", "..x", "", ".end", "", "", "", "", ""}, {}},
    };
}

// Every byte that is not a letter or digit becomes "_", so "two text parts" gives two_text_parts.
std::string TestNameOf(const TRoundTripCase& c) {
    std::string name = c.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// Text parts are added before attachments, so they come first in Parts. Each attachment is added
// from its scratch file's path and given the case's name and Content-ID.
void BuildMessage(const TRoundTripCase& c, TIdMessage& msg, const std::string& subject) {
    msg.SetEncoding(c.encoding);
    msg.SetAttachmentEncoding(c.attachmentEncoding);
    msg.Subject = subject;
    msg.From.SetText("ann@example.org");
    for (const auto& line : c.body) msg.Body.AppendLine(line);
    for (const auto& text : c.textParts) {
        auto& part = msg.Parts.AddText();
        for (const auto& line : text) part.Body.AppendLine(line);
    }
    for (const auto& a : c.attachments) {
        auto& attachment = msg.Parts.AddAttachment(a.file->Path);
        attachment.FileName = a.name;
        attachment.ExtraHeaders.WriteValue("Content-ID", a.contentId);
    }
}

// Collects each mismatch as a line of text; an empty result means the message matched.
std::vector<std::string> ReadBackDifferences(const TRoundTripCase& c, const TIdMessage& read) {
    std::vector<std::string> differences;
    if (read.Body.Items() != c.readBody)
        differences.push_back("Body " + Quoted(read.Body.Items()) + ", expected " + Quoted(c.readBody));
    std::vector<Lines> texts;
    std::vector<const TIdAttachment*> attachments;
    // Parts are split by type but keep their order, so the i-th text part read is compared with
    // the i-th expected one, and likewise for attachments.
    for (const auto& part : read.Parts) {
        if (const auto* text = dynamic_cast<const TIdText*>(part.get())) texts.push_back(text->Body.Items());
        if (const auto* attachment = dynamic_cast<const TIdAttachment*>(part.get())) attachments.push_back(attachment);
    }
    // A count mismatch is reported, and the parts present on both sides are still compared.
    if (texts.size() != c.readTexts.size()) differences.push_back(std::to_string(texts.size()) + " text parts");
    for (std::size_t i = 0; i < texts.size() && i < c.readTexts.size(); ++i)
        if (texts[i] != c.readTexts[i])
            differences.push_back("text " + std::to_string(i) + " " + Quoted(texts[i]) + ", expected " +
                                  Quoted(c.readTexts[i]));
    if (attachments.size() != c.attachments.size())
        differences.push_back(std::to_string(attachments.size()) + " attachments");
    for (std::size_t i = 0; i < attachments.size() && i < c.attachments.size(); ++i) {
        if (attachments[i]->FileName != c.attachments[i].name)
            differences.push_back("file name " + attachments[i]->FileName + ", expected " + c.attachments[i].name);
        // Compares the whole decoded file with the scratch file it was made from.
        if (FileBytes(attachments[i]->StoredPath) != FileBytes(c.attachments[i].file->Path))
            differences.push_back("the bytes of " + c.attachments[i].name);
    }
    return differences;
}
