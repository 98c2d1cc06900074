#include "IdMessageCoderMIME.h"

#include "IdMessage.h"
#include "IdMessageEncoder.h"

TIdMessageEncoderInfoMIME::TIdMessageEncoderInfoMIME() {
    EncoderClass = &CreateInstance<TIdMessageEncoderMIME, TIdMessageEncoder>;
}

void TIdMessageEncoderInfoMIME::PrepareMessage(TIdMessage& message) {
    const TIdMessageParts& parts = message.Parts;
    const auto boundary = [](std::string_view token) { return "boundary=\"" + std::string(token) + "\""; };
    if (parts.RelatedPartTally > 0)
        message.ContentType = "multipart/related; type=\"multipart/alternative\"; " + boundary(RelatedBoundary);
    else if (parts.AttachmentTally > 0)
        message.ContentType = "multipart/mixed; " + boundary(MixedBoundary);
    else if (parts.TextPartTally > 0)
        message.ContentType = "multipart/alternative; " + boundary(MixedBoundary);
}

void RegisterMIMECoders() { RegisterMessageEncoder("MIME", std::make_unique<TIdMessageEncoderInfoMIME>()); }
