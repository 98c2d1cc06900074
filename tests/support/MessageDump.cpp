/*
 * Turns .eml text into the stored form the reader parses, and renders a parsed TIdMessage as
 * indented JSON that tests can compare as text. EmlToRawMessage builds the stored form.
 * ParseAndDump feeds it to TIdMessage::ParseFromStream and passes the result, with any exception
 * thrown, to DumpMessage. DumpMessage writes the header fields through a TJsonObject, then each
 * part as a nested object built by DumpPart. The helpers Quoted, Lines, Addresses and Number
 * produce raw JSON values, which TJsonObject::Field inserts unchanged.
 */
#include "MessageDump.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Sha256.h"
#include "base/Exceptions.h"
#include "base/ViewStream.h"
#include "mime/IdMessage.h"

namespace {

std::string Quoted(std::string_view bytes) {
    std::string out = "\"";
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + '"';
}

// Writes "name": value lines with the commas between them.
class TJsonObject {
public:
    // Writes the opening brace at once; the caller then adds fields and calls Close once. indent
    // is the column of the braces, and fields go two spaces further in.
    TJsonObject(std::ostringstream& out, std::string indent) : FOut(out), FIndent(std::move(indent)) { FOut << "{"; }
    // rawValue is inserted as it stands, so it must already be JSON; FFirst keeps the comma off
    // the first field.
    void Field(std::string_view name, const std::string& rawValue) {
        FOut << (FFirst ? "\n" : ",\n") << FIndent << "  " << Quoted(name) << ": " << rawValue;
        FFirst = false;
    }
    void Text(std::string_view name, std::string_view value) { Field(name, Quoted(value)); }
    void Close() { FOut << "\n" << FIndent << "}"; }

private:
    std::ostringstream& FOut;
    std::string FIndent;
    bool FFirst = true;
};

// An empty list is written as [] on one line; otherwise each line goes on a line of its own two
// spaces past indent, with the closing bracket at indent.
std::string Lines(const TStrings& lines, const std::string& indent) {
    if (lines.IsEmpty()) return "[]";
    std::string out = "[";
    for (int i = 0; i < lines.LineCount(); ++i) out += (i ? ",\n" : "\n") + indent + "  " + Quoted(lines.LineAt(i));
    return out + "\n" + indent + "]";
}

std::string Addresses(const TIdEMailAddressList& list) {
    TStringList texts;
    for (int i = 0; i < list.ItemCount(); ++i) texts.AppendLine(list.ItemAt(i).Text());
    std::string out = "[";
    for (int i = 0; i < texts.LineCount(); ++i) out += (i ? ", " : "") + Quoted(texts.LineAt(i));
    return out + "]";
}

// Six fixed decimals keep the text stable for comparison: 45000.5 is written as 45000.500000.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

void DumpHeader(const TIdMessage& m, TJsonObject& json) {
    json.Text("From", m.From.Text());
    json.Field("Recipients", Addresses(m.Recipients));
    json.Field("CCList", Addresses(m.CCList));
    json.Field("ReplyTo", Addresses(m.ReplyTo));
    json.Text("Subject", m.Subject);
    json.Field("Date", Number(m.Date));
    json.Text("ContentType", m.ContentType);
    json.Text("CharSet", m.CharSet);
    json.Text("ContentTransferEncoding", m.ContentTransferEncoding);
    json.Text("ContentDisposition", m.ContentDisposition);
    json.Text("Organization", m.Organization);
    json.Field("Priority", std::to_string(static_cast<int>(m.Priority)));
    json.Text("References", m.References);
    json.Text("Sender", m.Sender.Text());
    json.Text("ReceiptRecipient", m.ReceiptRecipient.Text());
    json.Field("NewsGroups", Lines(m.NewsGroups, "  "));
    // Only the count of raw header lines is recorded, not their text.
    json.Field("HeaderLineCount", std::to_string(m.HeaderLines.LineCount()));
    json.Field("BoundaryStack", Lines(m.BoundaryStack.Boundaries(), "  "));
}

std::string DumpPart(const TIdMessagePart& part) {
    std::ostringstream out;
    TJsonObject json(out, "    ");
    json.Text("class", part.ClassName());
    json.Text("ContentType", part.ContentType());
    json.Text("ContentTransfer", part.ContentTransfer());
    if (const auto* text = dynamic_cast<const TIdText*>(&part)) json.Field("lines", Lines(text->Body, "      "));
    // The two casts are checked separately, so a part that is both kinds gets the fields of both.
    if (const auto* attachment = dynamic_cast<const TIdAttachment*>(&part)) {
        json.Text("ContentDisposition", attachment->ContentDisposition());
        json.Text("FileName", attachment->FileName);
        std::string digest;
        std::uint64_t size = 0;
        // An attachment is identified by the size and digest of the file it was stored to; when
        // that file cannot be read, the object gets "stored": "unreadable" instead.
        if (Sha256OfFile(attachment->StoredPath, digest, size)) {
            json.Field("size", std::to_string(size));
            json.Text("sha256", digest);
        } else {
            json.Text("stored", "unreadable");
        }
    }
    json.Close();
    return out.str();
}

}  // namespace

std::string EmlToRawMessage(std::string_view eml) {
    std::string raw;
    // Leaves room for the CR added to each line, an occasional extra dot and the final "." line.
    raw.reserve(eml.size() + eml.size() / 32 + 8);
    std::size_t start = 0;
    while (start < eml.size()) {
        // A CR LF pair counts as one break, and so does a lone CR or LF. So "a\r\n.b\nc" becomes
        // "a\r\n..b\r\nc\r\n" followed by ".\r\n". A final break adds no empty line, and an empty
        // text gives just ".\r\n".
        std::size_t end = eml.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = eml.size();
        if (eml[start] == '.' && end > start) raw += '.';
        raw.append(eml, start, end - start).append("\r\n");
        if (end < eml.size() && eml[end] == '\r' && end + 1 < eml.size() && eml[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return raw + ".\r\n";
}

std::string DumpMessage(const TIdMessage& message, const Exception* failure) {
    std::ostringstream out;
    TJsonObject json(out, "");
    DumpHeader(message, json);
    json.Field("Body", Lines(message.Body, "  "));
    std::string parts = "[";
    for (int i = 0; i < message.Parts.Count(); ++i)
        parts += (i ? ",\n    " : "\n    ") + DumpPart(message.Parts.Items(i));
    // The closing bracket gets its own indented line only when parts were written; a message with
    // no parts gives [].
    json.Field("Parts", parts + (message.Parts.Count() ? "\n  ]" : "]"));
    if (failure != nullptr) {
        json.Text("ErrorClass", failure->ClassName());
        json.Text("ErrorMessage", failure->Message());
    }
    json.Close();
    return out.str() + "\n";
}

std::string ParseAndDump(std::string_view raw) {
    TIdMessage message;
    TViewStream stream(raw);
    try {
        // On an exception the message is dumped as far as it was filled, with the exception's
        // class and message added at the end.
        message.ParseFromStream(stream, false);
    } catch (const Exception& e) {
        return DumpMessage(message, &e);
    }
    return DumpMessage(message, nullptr);
}

// Returns false only when the file cannot be opened; otherwise bytes is replaced with the whole
// content, read in binary mode.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}
