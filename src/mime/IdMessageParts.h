#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Persistent.h"
#include "base/Streams.h"
#include "base/Strings.h"
#include "mime/IdHeaderList.h"

class TIdMessageEncoderInfo;
class TIdMessageParts;

// One part of a message. Never created itself: a part is a TIdText or a
// TIdAttachment, and it belongs to the parts collection it was added to.
class TIdMessagePart : public TPersistent {
public:
    const char* ClassName() const override { return "TIdMessagePart"; }
    // Copies ContentTransfer, ContentType and ExtraHeaders from a part of
    // exactly this class; anything else ends in the conversion error.
    void CopyFrom(const TPersistent* source) override;

    std::string ContentTransfer() const { return HeaderFields.ReadValue("Content-Transfer-Encoding"); }
    void SetContentTransfer(std::string_view value) { HeaderFields.WriteValue("Content-Transfer-Encoding", value); }
    std::string ContentType() const { return HeaderFields.ReadValue("Content-Type"); }
    void SetContentType(std::string_view value) { HeaderFields.WriteValue("Content-Type", value); }
    void SetExtraHeaders(const TStrings& lines) { ExtraHeaders.CopyFrom(lines); }

    // Additional header lines for writing; the reader leaves it empty.
    TIdHeaderList ExtraHeaders;
    // "Content-Type", "Content-Transfer-Encoding" and, for attachments,
    // "Content-Disposition"; nothing else is ever written into it.
    TIdHeaderList HeaderFields;
    // The file that holds an attachment's decoded content; "" for text.
    std::string StoredPath;
    // The collection the part was added to; none before.
    TIdMessageParts* Collection = nullptr;

protected:
    TIdMessagePart() = default;
    // The field copy of CopyFrom, for the derived classes.
    void CopyPartFields(const TIdMessagePart& source);
};

// A text part: its decoded text, one entry per line.
class TIdText : public TIdMessagePart {
public:
    explicit TIdText(const TStrings* lines = nullptr);
    const char* ClassName() const override { return "TIdText"; }
    void CopyFrom(const TPersistent* source) override;

    TStringList Body;
};

// An attachment: the file name the message gives (possibly empty, never
// checked or cleaned) and the file holding its decoded content.
class TIdAttachment : public TIdMessagePart {
public:
    // StoredPath := path, FileName := what follows its last "\", "/" or ":".
    explicit TIdAttachment(std::string_view path = {});
    // Removes the temporary file it owns, if any (see AdoptTemporaryFile).
    ~TIdAttachment() override;
    TIdAttachment(const TIdAttachment&) = delete;
    TIdAttachment& operator=(const TIdAttachment&) = delete;

    const char* ClassName() const override { return "TIdAttachment"; }
    // Also copies ContentDisposition and FileName; StoredPath stays.
    void CopyFrom(const TPersistent* source) override;

    std::string ContentDisposition() const { return HeaderFields.ReadValue("Content-Disposition"); }
    void SetContentDisposition(std::string_view value) { HeaderFields.WriteValue("Content-Disposition", value); }

    // Copies the stored file to destination, replacing a file there as
    // WriteFileReplacing does (a failed save leaves it as it was). Raises
    // EIdException "Fehler beim Speichern der Anlage." followed by the
    // failure's own text (the file and the system's reason) when the copy
    // fails.
    bool SaveAs(const std::string& destination) const;

    // Makes path the StoredPath and this attachment the owner of that file:
    // a temporary file the reader decoded into is removed with its
    // attachment, so that showing message after message does not pile up
    // copies in the temporary folder, and at the latest when the process
    // exits (see OwnedTempFiles), also when the attachment is never freed.
    // A file owned before is removed. A file given by the user (an
    // attachment to send) is never adopted and never removed.
    void AdoptTemporaryFile(std::string path);

    // Writes the stored file's content to destination through a new encoder
    // of the form the owning collection has selected, with FileName in its
    // "begin" line. The attachment must belong to a collection.
    void WriteEncoded(TStream& destination) const;

    std::string FileName;

private:
    std::string FOwnedFile;
};

// The ordered parts of one message; owns them.
class TIdMessageParts {
public:
    // Selects the encoder "MIME" (filling the coder registries first when
    // this is the first collection of the process).
    TIdMessageParts();
    TIdMessageParts(const TIdMessageParts&) = delete;
    TIdMessageParts& operator=(const TIdMessageParts&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    int ItemCount() const { return Count(); }
    // Raises EListError "Listenindex überschreitet das Maximum (%d)".
    TIdMessagePart& Items(int index) const;
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

    // Appends a part at the end; the collection owns it from then on.
    template <class TPart>
    TPart& Add(std::unique_ptr<TPart> part) {
        TPart& added = *part;
        added.Collection = this;
        FItems.push_back(std::move(part));
        return added;
    }
    TIdText& AddText(const TStrings* lines = nullptr) { return Add(std::make_unique<TIdText>(lines)); }
    TIdAttachment& AddAttachment(std::string_view path = {}) { return Add(std::make_unique<TIdAttachment>(path)); }
    // The generic "new item of the item class": the base part cannot be
    // made, so this always raises EIdCanNotCreateMessagePart.
    [[noreturn]] TIdMessagePart& AddItem();
    // Frees every part (an owned temporary file goes with its attachment).
    void Clear() { FItems.clear(); }

    // EncoderInfo := the registered record of name, then AttachmentEncoding
    // := name as given; an unknown name raises and changes nothing.
    void SelectEncoder(std::string_view name);
    // Counts text parts, attachments, and attachments with a Content-ID.
    void Tally();

    std::string AttachmentEncoding;
    std::int32_t AttachmentTally = 0;
    TIdMessageEncoderInfo* EncoderInfo = nullptr;  // owned by the registry
    std::int32_t RelatedPartTally = 0;
    std::int32_t TextPartTally = 0;

private:
    std::vector<std::unique_ptr<TIdMessagePart>> FItems;
};
