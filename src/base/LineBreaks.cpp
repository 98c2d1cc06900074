#include "base/LineBreaks.h"

#include <cstring>

// Two memchr passes beat a scan for either byte: the CR search stops at the
// next LF, so on text broken by LF or CR LF no byte is looked at twice.
std::size_t TLineBreakFinder::Next(std::size_t start) {
    if (start >= FText.size()) return std::string_view::npos;
    if (!FLfKnown || FLfAt < start) {
        const void* lf = std::memchr(FText.data() + start, '\n', FText.size() - start);
        FLfAt = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - FText.data()) : FText.size();
        FLfKnown = true;
    }
    const void* cr = std::memchr(FText.data() + start, '\r', FLfAt - start);
    const std::size_t at =
        cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - FText.data()) : FLfAt;
    return at == FText.size() ? std::string_view::npos : at;
}

bool HoldsLineBreak(std::string_view text) {
    return std::memchr(text.data(), '\r', text.size()) != nullptr ||
           std::memchr(text.data(), '\n', text.size()) != nullptr;
}
