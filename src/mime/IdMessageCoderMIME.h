#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "mime/IdMessageCoder.h"

// Recognises where a MIME part starts: a delimiter line of the innermost
// open boundary, or (for a single-part body that is itself base64 or
// quoted-printable) any line of the body.
class TIdMessageDecoderInfoMIME : public TIdMessageDecoderInfo {
public:
    std::unique_ptr<TIdMessageDecoder> ProbeLine(TIdMessage& message, const std::string& line) override;
};

// Reads one MIME part: its header, its kind and file name, its body.
class TIdMessageDecoderMIME : public TIdMessageDecoder {
public:
    explicit TIdMessageDecoderMIME(TIdMessage& owner);
    // For a body that is one encoded part: line is its first line, already read.
    static std::unique_ptr<TIdMessageDecoderMIME> CreateWithFirstLine(TIdMessage& owner, std::string line);

    void ReadPartHeader() override;
    std::unique_ptr<TIdMessageDecoder> DecodePartBody(TStream& destination, bool& messageEnd) override;
    // Sets PartKind and PartFileName from the part's two header values.
    void ClassifyPart(std::string_view contentType, std::string_view contentDisposition);

    std::string PendingFirstLine;
    bool BodyIsEncoded = false;
    std::string PartBoundary;

private:
    void AddHeaderLine(const std::string& line);
    void EndOfHeader();
    // Reads the next body line into line.
    void NextBodyLine(std::string& line);
};

// The "MIME" form of writing a message's attachments.
class TIdMessageEncoderInfoMIME : public TIdMessageEncoderInfo {
public:
    TIdMessageEncoderInfoMIME();
    // Declares the multipart type (with its fixed boundary) that the
    // message's parts call for; a message without parts keeps its type.
    void PrepareMessage(TIdMessage& message) override;
};

// This unit's registrations, in their fixed order: decoder "MIME", then
// encoder "MIME". Called once by InitializeMessageCoders.
void RegisterMIMECoders();
