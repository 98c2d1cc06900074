#include "IdMessageCoderUUE.h"

#include "IdMessageEncoder.h"

TIdMessageEncoderInfoUUE::TIdMessageEncoderInfoUUE() {
    EncoderClass = &CreateInstance<TIdMessageEncoderUUE, TIdMessageEncoder>;
}

void RegisterUUECoders() { RegisterMessageEncoder("UUE", std::make_unique<TIdMessageEncoderInfoUUE>()); }
