#include "base/ViewStream.h"

#include <algorithm>
#include <cstring>

std::size_t TViewStream::Read(void* buffer, std::size_t count) {
    const std::size_t n = FPosition < FBytes.size() ? std::min(count, FBytes.size() - FPosition) : 0;
    if (n > 0) std::memcpy(buffer, FBytes.data() + FPosition, n);
    FPosition += n;
    return n;
}

std::int64_t TViewStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    FPosition = SeekPosition(offset, origin, FPosition, FBytes.size());
    return static_cast<std::int64_t>(FPosition);
}
