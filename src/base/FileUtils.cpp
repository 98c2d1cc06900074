#include "base/FileUtils.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/Exceptions.h"
#include "base/FileReader.h"
#include "base/FixedTexts.h"
#include "base/Streams.h"

namespace {

// More links in a row than the system itself would follow.
constexpr int MaxLinkHops = 40;

[[noreturn]] void RaiseCreateError(const std::string& path, int error) {
    throw EFCreateError(FormatFixed(FixedTexts::FileCreateError, {path, SystemErrorText(error)}));
}

// The folder part of a path, with its final "/"; empty for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A new empty file made from the pattern (its last six characters "XXXXXX"),
// open for writing, not handed to programs the process starts.
int CreateUniqueFile(std::string& pattern) { return ::mkostemp(pattern.data(), O_CLOEXEC); }

// The file a save replaces: the end of a chain of links, else the path
// itself. A link to a file not yet there names the file to make, as a write
// through the link would.
std::string FileToReplace(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        char target[PATH_MAX];
        const auto n = ::readlink(current.c_str(), target, sizeof target);
        if (n < 0) RaiseCreateError(path, errno);
        if (static_cast<std::size_t>(n) == sizeof target) RaiseCreateError(path, ENAMETOOLONG);
        const std::string link(target, static_cast<std::size_t>(n));
        current = !link.empty() && link.front() == '/' ? link : FolderOf(current) + link;
    }
    RaiseCreateError(path, ELOOP);
}

mode_t ModeForNewFile() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The folder entry of a renamed file reaches the disk only with its folder.
// The rename has happened by then: a folder that cannot be synced (some file
// systems refuse) leaves a saved file, not a failed save.
void SyncFolderOf(const std::string& path) {
    const std::string folder = FolderOf(path);
    const int handle = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return;
    [[maybe_unused]] const int synced = ::fsync(handle);
    ::close(handle);
}

// Writes the new content into a hidden file beside the target and renames
// it over the target once it is on disk. `old` is the file replaced, or
// null when there is none yet.
void ReplaceThroughNewFile(const std::string& path, const std::string& target, const struct stat* old,
                           const std::function<void(TStream&)>& write) {
    const std::size_t nameStart = target.rfind('/') + 1;  // 0 when there is no "/"
    std::string fresh = target.substr(0, nameStart) + "." + target.substr(nameStart) + ".rvqXXXXXX";
    const int handle = CreateUniqueFile(fresh);
    if (handle < 0) RaiseCreateError(path, errno);
    try {
        TFileStream file(handle, path);
        if (old != nullptr) {
            // Saving as root over another user's file hands it back to that
            // user; anyone else keeps the file as their own.
            [[maybe_unused]] const int owned = ::fchown(handle, old->st_uid, old->st_gid);
        }
        if (::fchmod(handle, old != nullptr ? old->st_mode & 0777 : ModeForNewFile()) != 0)
            RaiseCreateError(path, errno);
        write(file);
        file.Flush();
        if (::fsync(handle) != 0) throw EWriteError(FixedTexts::StreamWriteError);
        if (::rename(fresh.c_str(), target.c_str()) != 0) RaiseCreateError(path, errno);
    } catch (...) {
        ::unlink(fresh.c_str());
        throw;
    }
    SyncFolderOf(target);
}

// A pipe whose reader goes away raises SIGPIPE on the next write, which
// would end the program. Held back on this thread while a node is written,
// the write fails with EPIPE instead, and a signal it left waiting is taken
// off before the mask is put back.
class TBrokenPipeHeld {
public:
    TBrokenPipeHeld() {
        ::sigemptyset(&FPipe);
        ::sigaddset(&FPipe, SIGPIPE);
        FWasWaiting = IsWaiting();
        ::pthread_sigmask(SIG_BLOCK, &FPipe, &FOld);
    }
    ~TBrokenPipeHeld() {
        const int error = errno;
        if (!FWasWaiting && IsWaiting()) {
            const timespec now{};
            while (::sigtimedwait(&FPipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
        errno = error;
    }
    TBrokenPipeHeld(const TBrokenPipeHeld&) = delete;
    TBrokenPipeHeld& operator=(const TBrokenPipeHeld&) = delete;

private:
    static bool IsWaiting() {
        sigset_t waiting;
        return ::sigpending(&waiting) == 0 && ::sigismember(&waiting, SIGPIPE) == 1;
    }

    sigset_t FPipe{};
    sigset_t FOld{};
    bool FWasWaiting = false;
};

// A device or a named pipe is written as it is: a plain file renamed over
// it would take its place. Opening does not wait, so a pipe that nobody
// reads fails at once (ENXIO) instead of holding the window; once open,
// writing waits for the reader as usual.
void WriteIntoNode(const std::string& path, const std::string& target, const std::function<void(TStream&)>& write) {
    const int handle = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) RaiseCreateError(path, errno);
    const TBrokenPipeHeld held;
    TFileStream file(handle, path);
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) RaiseCreateError(path, errno);
    write(file);
    file.Flush();
}

}  // namespace

std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string NewTempFileName() {
    TFileStream file = NewTempFile();
    return file.FileName();
}

TFileStream NewTempFile() {
    std::string path = TempFolder() + "rvqXXXXXX";
    const int handle = CreateUniqueFile(path);
    if (handle < 0) RaiseCreateError(path, errno);
    return TFileStream(handle, path);
}

std::string ReadFileToString(const std::string& path) {
    TStringStream result;
    try {
        TFileReader(path).CopyTo(result);
    } catch (const EFOpenError&) {
        return {};
    }
    return result.TakeData();
}

void WriteFileReplacing(const std::string& path, const std::function<void(TStream&)>& write) {
    const std::string target = FileToReplace(path);
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) return ReplaceThroughNewFile(path, target, nullptr, write);
    if (S_ISDIR(old.st_mode)) RaiseCreateError(path, EISDIR);
    if (!S_ISREG(old.st_mode)) return WriteIntoNode(path, target, write);
    // Renaming needs only the folder's permission; a file the user may not
    // write is refused as writing it in place would be.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) RaiseCreateError(path, errno);
    ReplaceThroughNewFile(path, target, &old, write);
}
