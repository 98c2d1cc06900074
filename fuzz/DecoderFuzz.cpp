// Feeds arbitrary lines to every content decoder; the first byte picks the
// decoder. Only the sanitizers judge.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "mime/IdCoderMIME.h"
#include "mime/IdCoderQuotedPrintable.h"
#include "mime/IdCoderUUE.h"
#include "mime/IdCoderXXE.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::unique_ptr<TIdDecoder> decoder;
    switch (data[0] % 4) {
        case 0:
            decoder = std::make_unique<TIdDecoderMIME>();
            break;
        case 1:
            decoder = std::make_unique<TIdDecoderQuotedPrintable>();
            break;
        case 2:
            decoder = std::make_unique<TIdDecoderUUE>();
            break;
        default:
            decoder = std::make_unique<TIdDecoderXXE>();
            break;
    }
    TMemoryStream out;
    try {
        decoder->DecodeToStream(input, out);
    } catch (const Exception&) {
        // An uneven base64 length is a reported error, not a fault.
    }
    return 0;
}
