#pragma once

#include "IdMessageCoder.h"

// The "MIME" form of writing a message's attachments.
class TIdMessageEncoderInfoMIME : public TIdMessageEncoderInfo {
public:
    TIdMessageEncoderInfoMIME();
    // Declares the multipart type (with its fixed boundary) that the
    // message's parts call for; a message without parts keeps its type.
    void PrepareMessage(TIdMessage& message) override;
};

// This unit's registrations, in their fixed order; called once by
// InitializeMessageCoders.
void RegisterMIMECoders();
