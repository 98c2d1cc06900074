/*
 * Builds a socket error's message from a fixed text, its decimal code and reason.
 */
#include "base/Exceptions.h"

#include "base/FixedTexts.h"
#include "base/StrUtils.h"

EIdSocketError::EIdSocketError(int errorCode, const std::string& reason)
    : EIdException(FormatFixed(FixedTexts::SocketError, {IntToDecimal(errorCode), reason})), FLastError(errorCode) {}
