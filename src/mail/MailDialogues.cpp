#include "MailDialogues.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Exceptions.h"
#include "FixedTexts.h"

// A neutral name: the client has no public host name of its own to give.
const char* const ClientHostName = "localhost.localdomain";
const char* const MailBoundary = "Ravenquill_by_Brackmoor";

namespace {

class TFileHandle {
public:
    explicit TFileHandle(int handle) : FHandle(handle) {}
    ~TFileHandle() {
        if (FHandle >= 0) ::close(FHandle);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    int Get() const { return FHandle; }

private:
    int FHandle;
};

// A folder opens on this platform, but it is no file to send.
bool IsReadableFile(int handle) {
    struct stat info {};
    return ::fstat(handle, &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

std::string ReadFileToString(const std::string& path) {
    const TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0 || !IsReadableFile(file.Get())) return {};
    const off_t size = ::lseek(file.Get(), 0, SEEK_END);
    if (size <= 0 || ::lseek(file.Get(), 0, SEEK_SET) != 0) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < result.size()) {
        const auto n = ::read(file.Get(), result.data() + done, result.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Sending the unread rest as zero bytes would corrupt the attachment
        // without a word to the sender.
        if (n < 0) throw EReadError(FixedTexts::StreamReadError);
        if (n == 0) break;  // the file shrank since its size was taken
        done += static_cast<std::size_t>(n);
    }
    result.resize(done);
    return result;
}
