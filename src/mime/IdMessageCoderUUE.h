#pragma once

#include "IdMessageCoder.h"

// The "UUE" form of writing a message's attachments.
class TIdMessageEncoderInfoUUE : public TIdMessageEncoderInfo {
public:
    TIdMessageEncoderInfoUUE();
};

// This unit's registrations, in their fixed order; called once by
// InitializeMessageCoders.
void RegisterUUECoders();
