/*
 * Registers the "XXE" encoder record, whose class reference makes a new TIdMessageEncoderXXE for
 * each attachment written.
 */
#include "mime/IdMessageCoderXXE.h"

#include "mime/IdMessageEncoder.h"

TIdMessageEncoderInfoXXE::TIdMessageEncoderInfoXXE() {
    EncoderClass = &CreateInstance<TIdMessageEncoderXXE, TIdMessageEncoder>;
}

void RegisterXXECoders() { RegisterMessageEncoder("XXE", std::make_unique<TIdMessageEncoderInfoXXE>()); }
