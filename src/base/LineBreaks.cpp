#include "base/LineBreaks.h"

#include <cstring>

// Two memchr passes beat a scan for either byte: the CR search stops at the
// first LF, so no byte is looked at twice on text broken by LF or CR LF.
std::size_t FindLineBreak(std::string_view text, std::size_t start) {
    const char* begin = text.data() + start;
    const std::size_t length = text.size() - start;
    const void* lf = std::memchr(begin, '\n', length);
    const std::size_t lfAt = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : length;
    const void* cr = std::memchr(begin, '\r', lfAt);
    const std::size_t at = cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - begin) : lfAt;
    return at == length ? std::string_view::npos : start + at;
}
