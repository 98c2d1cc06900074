#pragma once

#include <string>
#include <string_view>
#include <vector>

class TIdMessage;
class TIdAttachment;

// What the main window shows of a received message: the text lines and the
// attachment captions, computed without the window so tests can ask for it.
struct TReceivedMessageView {
    // The text box's content: the message body's lines when the message has
    // no parts, otherwise the lines of every text part, one part after the
    // other; an LF between two lines. Built once in one buffer of its final
    // size: a big text is copied line by line only this one time.
    std::string Text;
    // One caption per attachment part, in part order: its file name as the
    // message gives it (possibly empty).
    std::vector<std::string> AttachmentNames;
};

// Resets message and reads the stored raw text of a fetched message into it,
// reading the bytes where they lie. Failures pass on; the message keeps what
// was read before them.
void ReadReceivedMessage(TIdMessage& message, std::string_view raw);

TReceivedMessageView ViewOfMessage(const TIdMessage& message);

// The attachment that comes index-th (from 0) when only the attachment parts
// are counted; none when there are fewer.
TIdAttachment* AttachmentAt(const TIdMessage& message, int index);

// The name the save dialog proposes for an attachment: only what follows the
// last "/" or "\" of the name the message gives, control characters removed,
// and nothing for "." or "..". A received name must not choose the folder.
std::string ProposedSaveName(std::string_view fileName);
