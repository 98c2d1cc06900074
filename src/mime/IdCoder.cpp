/*
 * Gives every encoder a text and a one-shot entry point over its stream-based Encode, plus the
 * shared byte-count clamp.
 */
#include "mime/IdCoder.h"

#include <algorithm>

#include "base/ViewStream.h"

std::string TIdEncoder::EncodeText(std::string_view text) {
    TViewStream source(text);
    return Encode(source, AllBytes);
}

std::string TIdEncoder::EncodeOnce(TIdEncoderClass encoderClass, std::string_view text) {
    const std::unique_ptr<TIdEncoder> encoder = encoderClass();
    return encoder->EncodeText(text);
}

std::int64_t TIdEncoder::BytesToEncode(TStream& source, std::int32_t byteCount) {
    const std::int64_t left = source.Size() - source.Position();
    // Example: a 10-byte source at position 4 with AllBytes gives 6.
    return std::max<std::int64_t>(0, std::min<std::int64_t>(left, byteCount));
}
