#pragma once

#include "mime/IdMessageCoder.h"

// The "XXE" form of writing a message's attachments.
class TIdMessageEncoderInfoXXE : public TIdMessageEncoderInfo {
public:
    TIdMessageEncoderInfoXXE();
};

// This unit's registrations, in their fixed order; called once by
// InitializeMessageCoders.
void RegisterXXECoders();
