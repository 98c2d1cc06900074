/*
 * Reads and seeks over the viewed bytes with TStream's shared in-memory helpers; a seek before the
 * start stops at 0.
 */
#include "base/ViewStream.h"

std::size_t TViewStream::Read(void* buffer, std::size_t count) { return ReadHeld(FBytes, FPosition, buffer, count); }

std::int64_t TViewStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    FPosition = SeekPosition(offset, origin, FPosition, FBytes.size());
    return static_cast<std::int64_t>(FPosition);
}
