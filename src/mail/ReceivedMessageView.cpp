/*
 * Turns a fetched message's stored raw text into a parsed TIdMessage and derives from it what the
 * window shows: the joined text lines, the attachment captions, one attachment picked by its
 * position, and a save name. ViewOfMessage and AttachmentAt both count only attachment parts and
 * walk them in the same part order, so a caption's index in AttachmentNames is the index
 * AttachmentAt takes.
 */
#include "mail/ReceivedMessageView.h"

#include "base/ViewStream.h"
#include "mime/IdMessage.h"

void ReadReceivedMessage(TIdMessage& message, std::string_view raw) {
    TViewStream stream(raw);
    message.ParseFromStream(stream, false);
}

namespace {

// Every line of the lists, in order, with an LF between two lines.
std::string JoinShownLines(const std::vector<const TStrings*>& lists) {
    // Each line counts one extra byte for its LF, so the reserve covers the text before the final
    // LF is dropped.
    std::size_t size = 0;
    for (const TStrings* lines : lists)
        for (const auto& line : *lines) size += line.size() + 1;
    std::string text;
    text.reserve(size);
    for (const TStrings* lines : lists) {
        for (const auto& line : *lines) {
            text += line;
            text += '\n';
        }
    }
    // Drops the LF after the last line; with no lines at all the text stays empty.
    if (!text.empty()) text.pop_back();
    return text;
}

}  // namespace

TReceivedMessageView ViewOfMessage(const TIdMessage& message) {
    TReceivedMessageView view;
    std::vector<const TStrings*> shown;
    if (message.Parts.Count() == 0) shown.push_back(&message.Body);
    for (const auto& part : message.Parts) {
        if (const auto* attachment = dynamic_cast<const TIdAttachment*>(part.get()))
            view.AttachmentNames.push_back(attachment->FileName);
        else if (const auto* text = dynamic_cast<const TIdText*>(part.get()))
            shown.push_back(&text->Body);
    }
    view.Text = JoinShownLines(shown);
    return view;
}

TIdAttachment* AttachmentAt(const TIdMessage& message, int index) {
    int count = 0;
    for (const auto& part : message.Parts) {
        auto* attachment = dynamic_cast<TIdAttachment*>(part.get());
        // The counter moves only on attachment parts, so text parts between them do not shift the
        // index.
        if (attachment != nullptr && count++ == index) return attachment;
    }
    return nullptr;
}

std::string ProposedSaveName(std::string_view fileName) {
    const auto separator = fileName.find_last_of("/\\");
    // Example: "a/b\\c.txt" keeps "c.txt"; a name with no separator is kept whole.
    const std::string_view bare = separator == std::string_view::npos ? fileName : fileName.substr(separator + 1);
    std::string name;
    for (char c : bare)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) name += c;
    if (name == "." || name == "..") name.clear();
    return name;
}
