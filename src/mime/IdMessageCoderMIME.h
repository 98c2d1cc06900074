#pragma once

#include "IdMessageCoder.h"

// The "MIME" form of writing a message's attachments.
class TIdMessageEncoderInfoMIME : public TIdMessageEncoderInfo {
public:
    TIdMessageEncoderInfoMIME();
};

// This unit's registrations, in their fixed order; called once by
// InitializeMessageCoders.
void RegisterMIMECoders();
