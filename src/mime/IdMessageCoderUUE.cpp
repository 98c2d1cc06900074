#include "IdMessageCoderUUE.h"

TIdMessageEncoderInfoUUE::TIdMessageEncoderInfoUUE() = default;

void RegisterUUECoders() { RegisterMessageEncoder("UUE", std::make_unique<TIdMessageEncoderInfoUUE>()); }
