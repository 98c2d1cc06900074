/*
 * Byte streams: TStream builds size, whole-buffer and copy operations on the virtual Read, Write
 * and Seek; TMemoryStream keeps its bytes in one std::string with a position that may stand past
 * the end; TFileStream wraps a POSIX descriptor with one buffer holding either pending writes or
 * read-ahead, as FWriting tells. TFileStream flushes pending writes before reading, seeking or
 * measuring, and gives read-ahead back to the descriptor before writing or seeking, so the
 * descriptor's offset matches the logical position.
 */
#include "base/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/Exceptions.h"
#include "base/FileUtils.h"
#include "base/FixedTexts.h"

namespace {

constexpr std::size_t FileBufferSize = 64 * 1024;

}  // namespace

// ---- TStream ----

std::int64_t TStream::Size() {
    const auto position = Seek(0, TSeekOrigin::soCurrent);
    const auto size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    // Any short read, end of data included, raises; a zero count never calls Read.
    if (count != 0 && Read(buffer, count) != count) throw EReadError(FixedTexts::StreamReadError);
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError(FixedTexts::StreamWriteError);
}

std::int64_t TStream::CopyBytesFrom(TStream& source, std::int64_t count) {
    // A count of 0 means the whole source from its start, not nothing.
    if (count == 0) {
        source.SeekTo(0);
        count = source.Size();
    }
    // The chunk is capped at 1 MiB: 3 MiB takes three passes through one buffer, and a 10-byte
    // copy allocates only 10 bytes.
    std::vector<char> chunk(static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 20)));
    std::int64_t left = count;
    while (left > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size())));
        source.ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.data(), n);
        left -= static_cast<std::int64_t>(n);
    }
    return count;
}

std::size_t TStream::SeekPosition(std::int64_t offset, TSeekOrigin origin, std::size_t position, std::size_t size) {
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = static_cast<std::int64_t>(position);
    if (origin == TSeekOrigin::soEnd) base = static_cast<std::int64_t>(size);
    // Clamped below at 0 but not above: soEnd with -10 on a 4-byte stream gives 0, soBeginning
    // with 100 gives 100.
    return static_cast<std::size_t>(std::max<std::int64_t>(0, base + offset));
}

std::size_t TStream::ReadHeld(std::string_view bytes, std::size_t& position, void* buffer, std::size_t count) {
    if (position >= bytes.size()) return 0;
    const auto n = std::min(count, bytes.size() - position);
    std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    return n;
}

// ---- TMemoryStream ----

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) { return ReadHeld(FData, FPosition, buffer, count); }

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) return 0;
    // At the end the bytes are appended; elsewhere the string grows as needed and is overwritten,
    // so a write straddling the end both overwrites and extends.
    if (FPosition == FData.size()) {
        FData.append(static_cast<const char*>(buffer), count);
    } else {
        if (FPosition + count > FData.size()) FData.resize(FPosition + count);
        std::memcpy(FData.data() + FPosition, buffer, count);
    }
    FPosition += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    // A write past the end fills the gap with zeros.
    FPosition = SeekPosition(offset, origin, FPosition, FData.size());
    return static_cast<std::int64_t>(FPosition);
}

void TMemoryStream::ReserveForWriting(std::int64_t bytes) {
    // A stream its caller has already sized past the position keeps the
    // room it has: taking more would copy what it holds.
    if (bytes > 0 && FData.size() <= FPosition) FData.reserve(FPosition + static_cast<std::size_t>(bytes));
}

void TMemoryStream::SetSize(std::int64_t newSize) {
    FData.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, newSize)));
    FPosition = std::min(FPosition, FData.size());
}

std::string TMemoryStream::TakeData() {
    std::string data;
    data.swap(FData);
    FPosition = 0;
    return data;
}

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& path) {
    // Opened before Clear, so a failed open raises with the current contents untouched.
    TFileStream file(path, fmOpenRead);
    Clear();
    FData.resize(static_cast<std::size_t>(file.Size()));
    file.ReadBuffer(FData.data(), FData.size());
}

void TMemoryStream::SaveToFile(const std::string& path) const {
    WriteFileReplacing(
        path, [this](TStream& file) { file.WriteBytes(FData); }, FData.size());
}

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& path, unsigned mode) : FFileName(path), FBuffer(FileBufferSize) {
    // fmCreate is matched as a whole value, not as bits; it creates or truncates, with 0666
    // narrowed by the process umask.
    if (mode == fmCreate) {
        FHandle = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0) throw EFCreateError(FormatFixed(FixedTexts::FileCreateError, {path, SystemErrorText(errno)}));
        return;
    }
    int flags = O_RDONLY;
    if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
    if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
    FHandle = ::open(path.c_str(), flags | O_CLOEXEC);
    if (FHandle < 0) throw EFOpenError(FormatFixed(FixedTexts::FileOpenError, {path, SystemErrorText(errno)}));
    struct stat info {};
    // POSIX opens a directory read-only without error, so it is refused here; the handle is closed
    // first because the destructor does not run when the constructor throws.
    if (::fstat(FHandle, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        throw EFOpenError(FormatFixed(FixedTexts::FileOpenError, {path, SystemErrorText(EISDIR)}));
    }
}

TFileStream::TFileStream(int handle, std::string name)
    : FFileName(std::move(name)), FHandle(handle), FBuffer(FileBufferSize) {}

TFileStream::~TFileStream() {
    if (FHandle < 0) return;
    try {
        Flush();
    } catch (...) {
        // A destructor cannot report; callers that care call Flush() first.
    }
    ::close(FHandle);
}

void TFileStream::Flush() {
    if (!FWriting) return;
    std::size_t done = 0;
    while (done < FBufferLen) {
        const auto n = ::write(FHandle, FBuffer.data() + done, FBufferLen - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes is recorded as ENOSPC. The buffer is dropped before raising, so a
            // later Flush or the destructor does not retry those bytes.
            FLastError = n < 0 ? errno : ENOSPC;
            FBufferLen = 0;
            FWriting = false;
            throw EWriteError(FixedTexts::StreamWriteError);
        }
        done += static_cast<std::size_t>(n);
    }
    FBufferLen = 0;
    FWriting = false;
}

void TFileStream::DropReadAhead() {
    // Put the file offset back where the reader logically stands.
    if (FBufferPos < FBufferLen) ::lseek(FHandle, -static_cast<off_t>(FBufferLen - FBufferPos), SEEK_CUR);
    FBufferPos = FBufferLen = 0;
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    Flush();
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (FBufferPos < FBufferLen) {
            const auto n = std::min(count - done, FBufferLen - FBufferPos);
            std::memcpy(out + done, FBuffer.data() + FBufferPos, n);
            FBufferPos += n;
            done += n;
            continue;
        }
        // When the rest of the request fills at least a whole buffer it is read straight into the
        // caller's memory; otherwise one buffer load is read and the first branch copies it out.
        const bool direct = count - done >= FBuffer.size();
        char* target = direct ? out + done : FBuffer.data();
        const auto n = ::read(FHandle, target, direct ? count - done : FBuffer.size());
        if (n < 0 && errno == EINTR) continue;
        // End of file or an error ends the loop with a short count, which ReadBuffer turns into
        // EReadError.
        if (n <= 0) break;
        if (direct) {
            done += static_cast<std::size_t>(n);
        } else {
            FBufferPos = 0;
            FBufferLen = static_cast<std::size_t>(n);
        }
    }
    return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    if (!FWriting) {
        // Read-ahead is given back first, so the bytes land at the logical position, not after the
        // buffered data.
        DropReadAhead();
        FWriting = true;
        FBufferLen = 0;
    }
    const auto* in = static_cast<const char*>(buffer);
    if (FBufferLen + count <= FBuffer.size()) {
        std::memcpy(FBuffer.data() + FBufferLen, in, count);
        FBufferLen += count;
        return count;
    }
    Flush();
    // A write of at least a whole buffer goes straight to the descriptor; on failure it returns
    // the bytes written so far with FLastError set, without raising.
    if (count >= FBuffer.size()) {
        std::size_t done = 0;
        while (done < count) {
            const auto n = ::write(FHandle, in + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                FLastError = n < 0 ? errno : ENOSPC;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        return done;
    }
    // Flush cleared FWriting, so it is set again as the smaller write starts a fresh buffer.
    FWriting = true;
    std::memcpy(FBuffer.data(), in, count);
    FBufferLen = count;
    return count;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    Flush();
    // A position query without moving: the kernel offset minus unread read-ahead. Example: offset
    // 65536 after one load with 1000 consumed gives 1000.
    if (origin == TSeekOrigin::soCurrent && offset == 0)
        return ::lseek(FHandle, 0, SEEK_CUR) - static_cast<std::int64_t>(FBufferLen - FBufferPos);
    DropReadAhead();
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    return ::lseek(FHandle, offset, whence);
}

std::int64_t TFileStream::Size() {
    // Flushed so buffered bytes count; a failed fstat reports 0.
    Flush();
    struct stat info {};
    if (::fstat(FHandle, &info) != 0) return 0;
    return info.st_size;
}

void TFileStream::SetSize(std::int64_t newSize) {
    Flush();
    DropReadAhead();
    // ftruncate leaves the offset as it is, so after shrinking the position may stand past the new
    // end.
    if (::ftruncate(FHandle, newSize) != 0) {
        FLastError = errno;
        throw EWriteError(FixedTexts::StreamWriteError);
    }
}
