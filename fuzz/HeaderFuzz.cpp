// Feeds arbitrary bytes to the header readers: encoded words, address lists
// and folding. Only the sanitizers judge: any crash or bad access is a find.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Exceptions.h"
#include "mime/IdCoderHeader.h"
#include "mime/IdEMailAddress.h"
#include "mime/IdHeaderList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        (void)DecodeEncodedWords(input);
    } catch (const Exception&) {
        // Bad hex in Q text is a reported error, not a fault.
    }
    TIdEMailAddressList list;
    try {
        list.ParseAddressList(input);
    } catch (const EIdEmailParseError&) {
    }
    const int column = size > 0 ? data[0] % 100 : 78;
    (void)WrapHeaderLine(input, "\r\n ", TByteSet("\t ,;"), column);
    return 0;
}
