#include "IdMessageCoderMIME.h"

TIdMessageEncoderInfoMIME::TIdMessageEncoderInfoMIME() = default;

void RegisterMIMECoders() { RegisterMessageEncoder("MIME", std::make_unique<TIdMessageEncoderInfoMIME>()); }
