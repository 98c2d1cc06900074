#include "base/FileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "base/FixedTexts.h"
#include "base/Streams.h"

namespace {

constexpr std::size_t CopyRunSize = 1 << 20;

[[noreturn]] void RaiseOpenError(const std::string& path, const std::string& reason) {
    throw EFOpenError(FormatFixed(FixedTexts::FileOpenError, {path, reason}));
}

// Why a file that opened is still no file to send; empty when it is one.
std::string NotSendableReason(int handle) {
    struct stat info {};
    if (::fstat(handle, &info) != 0) return SystemErrorText(errno);
    if (S_ISDIR(info.st_mode)) return SystemErrorText(EISDIR);
    if (!S_ISREG(info.st_mode)) return FixedTexts::NotARegularFile;
    return {};
}

}  // namespace

TFileReader::TFileReader(const std::string& path) {
    // Not waiting on open: opening a named pipe would wait for a writer.
    FHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (FHandle < 0) RaiseOpenError(path, SystemErrorText(errno));
    const std::string reason = NotSendableReason(FHandle);
    if (!reason.empty()) {
        ::close(FHandle);
        RaiseOpenError(path, reason);
    }
}

TFileReader::~TFileReader() {
    if (FHandle >= 0) ::close(FHandle);
}

TFileReader::TFileReader(TFileReader&& other) noexcept : FHandle(other.FHandle) { other.FHandle = -1; }

std::size_t TFileReader::ReadRun(char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const auto n = ::read(FHandle, buffer + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // Sending the unread rest as nothing would cut the attachment short
        // without a word to the sender.
        if (n < 0) throw EReadError(FixedTexts::StreamReadError);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void TFileReader::CopyTo(TStream& destination) {
    std::vector<char> run(CopyRunSize);
    for (;;) {
        const std::size_t n = ReadRun(run.data(), run.size());
        destination.WriteBuffer(run.data(), n);
        if (n < run.size()) return;
    }
}

int TFileReader::Release() { return std::exchange(FHandle, -1); }
