/*
 * Implements message parts and the collection that owns them: same-class copying, saving and
 * writing an attachment's stored file, and ownership of temporary files. An attachment writes
 * through the encoder record its collection selected, so it must be added before WriteEncoded. The
 * collection constructor fills the coder registries before selecting "MIME".
 */
#include "mime/IdMessageParts.h"

#include <sys/stat.h>

#include <optional>
#include <stdexcept>
#include <typeinfo>

#include "base/Exceptions.h"
#include "base/FileReader.h"
#include "base/FileUtils.h"
#include "base/FixedTexts.h"
#include "base/OwnedTempFiles.h"
#include "base/StrUtils.h"
#include "mime/IdMessageCoder.h"
#include "mime/IdMessageCoderStartUp.h"
#include "mime/IdMessageEncoder.h"

namespace {

// The file-name part of a path: after its last "\", "/" or ":".
std::string FileNameOfPath(std::string_view path) {
    // A path without a separator is its own file name; "dir/a.txt" gives "a.txt", and a path
    // ending in a separator gives "".
    const auto sep = path.find_last_of("\\/:");
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

}  // namespace

// ---- TIdMessagePart ----

void TIdMessagePart::CopyPartFields(const TIdMessagePart& source) {
    SetContentTransfer(source.ContentTransfer());
    SetContentType(source.ContentType());
    SetExtraHeaders(source.ExtraHeaders);
}

void TIdMessagePart::CopyFrom(const TPersistent* source) {
    // Compares the dynamic types of both objects, so only a part of the very same class copies
    // here; any other source goes to TPersistent::CopyFrom.
    if (source != nullptr && typeid(*source) == typeid(*this)) {
        CopyPartFields(static_cast<const TIdMessagePart&>(*source));
        return;
    }
    TPersistent::CopyFrom(source);
}

// ---- TIdText ----

TIdText::TIdText(const TStrings* lines) {
    if (lines != nullptr) Body.CopyFrom(*lines);
}

void TIdText::CopyFrom(const TPersistent* source) {
    if (source != nullptr && typeid(*source) == typeid(TIdText)) {
        const auto& text = static_cast<const TIdText&>(*source);
        CopyPartFields(text);
        Body.CopyFrom(text.Body);
        return;
    }
    TIdMessagePart::CopyFrom(source);
}

// ---- TIdAttachment ----

TIdAttachment::TIdAttachment(std::string_view path) : FileName(FileNameOfPath(path)) { StoredPath = path; }

TIdAttachment::~TIdAttachment() {
    // Only an adopted file is removed; a file the user gave as StoredPath stays.
    if (!FOwnedFile.empty()) RemoveOwnedTempFile(FOwnedFile);
}

void TIdAttachment::CopyFrom(const TPersistent* source) {
    if (source != nullptr && typeid(*source) == typeid(TIdAttachment)) {
        const auto& attachment = static_cast<const TIdAttachment&>(*source);
        CopyPartFields(attachment);
        SetContentDisposition(attachment.ContentDisposition());
        // StoredPath and the owned file are not copied, so the copy never takes over the source's
        // temporary file.
        FileName = attachment.FileName;
        return;
    }
    TIdMessagePart::CopyFrom(source);
}

bool TIdAttachment::SaveAs(const std::string& destination) const {
    try {
        // Opened first: an attachment without its stored file creates nothing.
        TFileReader stored(StoredPath);
        struct stat info {};
        // The size comes from the opened handle, so it describes the very file being copied; when
        // fstat fails, no length is passed on.
        const std::optional<std::uint64_t> length =
            ::fstat(stored.Handle(), &info) == 0 ? std::optional<std::uint64_t>(info.st_size) : std::nullopt;
        WriteFileReplacing(
            destination, [&stored](TStream& file) { stored.CopyTo(file); }, length);
    } catch (const Exception& e) {
        // What failed, and on which file, follows the fixed sentence.
        throw EIdException(std::string(FixedTexts::AttachmentSaveError) + " " + e.Message());
    }
    return true;
}

void TIdAttachment::AdoptTemporaryFile(std::string path) {
    // Recorded first; adopting the path already owned removes nothing, since the removal needs a
    // different path.
    RecordOwnedTempFile(path);
    // An attachment owns one file: the one it held before has no owner left.
    if (!FOwnedFile.empty() && FOwnedFile != path) RemoveOwnedTempFile(FOwnedFile);
    StoredPath = path;
    FOwnedFile = std::move(path);
}

// ---- TIdMessageParts ----

TIdMessageParts::TIdMessageParts() {
    // Must come before SelectEncoder, which looks "MIME" up in the registry these calls fill.
    InitializeMessageCoders();
    SelectEncoder("MIME");
}

TIdMessagePart& TIdMessageParts::Items(int index) const {
    if (index < 0 || index >= Count()) throw EListError(FormatFixed(FixedTexts::ListIndexError, {IntToDecimal(index)}));
    return *FItems[static_cast<std::size_t>(index)];
}

TIdMessagePart& TIdMessageParts::AddItem() { throw EIdCanNotCreateMessagePart(FixedTexts::CanNotCreateMessagePart); }

void TIdMessageParts::SelectEncoder(std::string_view name) {
    // Looked up before anything is assigned, so a failing lookup leaves EncoderInfo and
    // AttachmentEncoding as they were.
    EncoderInfo = &FindMessageEncoder(name);
    AttachmentEncoding = name;
}

void TIdMessageParts::Tally() {
    AttachmentTally = RelatedPartTally = TextPartTally = 0;
    for (const auto& part : FItems) {
        if (dynamic_cast<const TIdText*>(part.get()) != nullptr) ++TextPartTally;
        if (dynamic_cast<const TIdAttachment*>(part.get()) != nullptr) {
            ++AttachmentTally;
            // Only attachments count toward RelatedPartTally; one text and two attachments, one
            // with a Content-ID, give 1, 2 and 1.
            if (!part->ExtraHeaders.ReadValue("Content-ID").empty()) ++RelatedPartTally;
        }
    }
}

// ---- Writing ----

void TIdAttachment::WriteEncoded(TStream& destination) const {
    if (Collection == nullptr || Collection->EncoderInfo == nullptr)
        throw std::logic_error("an attachment is written only from a parts collection");
    // A fresh encoder per call, so one attachment's Filename never carries over to the next.
    const std::unique_ptr<TIdMessageEncoder> encoder = Collection->EncoderInfo->EncoderClass();
    encoder->Filename = FileName;
    encoder->EncodeFile(StoredPath, destination);
}
