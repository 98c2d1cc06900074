#include "IdMessageCoderXXE.h"

TIdMessageEncoderInfoXXE::TIdMessageEncoderInfoXXE() = default;

void RegisterXXECoders() { RegisterMessageEncoder("XXE", std::make_unique<TIdMessageEncoderInfoXXE>()); }
