// Reads arbitrary bytes as a stored message through
// TIdMessage::ParseFromStream. The reader's own exceptions are answers, not
// faults; only the sanitizers, a hang or a temporary file left behind judge.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Exceptions.h"
#include "base/ViewStream.h"
#include "mime/IdMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One message object for the whole run, as the window keeps one: every
    // reading resets it and frees the files of the one before.
    static TIdMessage message;
    TViewStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        message.ParseFromStream(stream, false);
    } catch (const Exception&) {
        // Read time-out, line limit, unknown part, scheme and size errors.
    }
    return 0;
}
