#include "base/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/Exceptions.h"
#include "base/FileReader.h"
#include "base/FixedTexts.h"
#include "base/Streams.h"

namespace {

bool IsSameFile(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The file a save replaces: the target of a link, else the path itself.
std::string FileToReplace(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    // A dangling link names a file still to be made: write beside the link.
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

mode_t ModeForNewFile() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The mode the replacing file gets: the old file's, or what creating the
// file anew would give.
mode_t ModeOfReplacedFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
    return ModeForNewFile();
}

[[noreturn]] void RaiseCreateError(const std::string& path, int error) {
    throw EFCreateError(FormatFixed(FixedTexts::FileCreateError, {path, SystemErrorText(error)}));
}

// A new empty file in the folder of `path`, with the given mode.
std::string NewFileBeside(const std::string& path, mode_t mode) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string pattern = folder + "." + name + ".rvqXXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) RaiseCreateError(path, errno);
    const bool modeSet = ::fchmod(fd, mode) == 0;
    const int error = errno;
    ::close(fd);
    if (!modeSet) {
        ::unlink(pattern.c_str());
        RaiseCreateError(path, error);
    }
    return pattern;
}

// Puts the file's bytes on the disk before the rename makes them the file.
void SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    const bool closed = fd < 0 || ::close(fd) == 0;
    if (!synced || !closed) throw EWriteError(FixedTexts::StreamWriteError);
}

void WriteThrough(const std::string& path, unsigned mode, const std::function<void(TStream&)>& write) {
    TFileStream file(path, mode);
    write(file);
    file.Flush();
}

// A device or a pipe is written to as it is: renaming a file over it would
// put a plain file in its place.
bool IsSpecialFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool WriteAll(int handle, const char* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const auto n = ::write(handle, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string NewTempFileName() {
    std::string pattern = TempFolder() + "rvqXXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw EFCreateError(FormatFixed(FixedTexts::FileCreateError, {pattern, SystemErrorText(errno)}));
    ::close(fd);
    return pattern;
}

std::string ReadFileToString(const std::string& path) {
    std::string result;
    try {
        TFileReader file(path);
        constexpr std::size_t Run = 64 * 1024;
        for (;;) {
            const std::size_t used = result.size();
            result.resize(used + Run);
            const std::size_t n = file.ReadRun(result.data() + used, Run);
            result.resize(used + n);
            if (n < Run) break;
        }
    } catch (const EFOpenError&) {
        return {};
    }
    return result;
}

bool CopyFileReplacing(const std::string& source, const std::string& destination) {
    std::optional<TFileReader> in;
    try {
        in.emplace(source);
    } catch (const EFOpenError&) {
        return false;
    }
    // Not truncated on opening: the destination may be the source itself
    // (the same name, or a link to it), whose content would be lost.
    const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (out < 0) return false;
    if (IsSameFile(in->Handle(), out)) {
        ::close(out);
        return false;
    }
    std::vector<char> chunk(1 << 20);
    bool ok = ::ftruncate(out, 0) == 0;
    while (ok) {
        std::size_t n = 0;
        try {
            n = in->ReadRun(chunk.data(), chunk.size());
        } catch (const EReadError&) {
            ok = false;
            break;
        }
        ok = WriteAll(out, chunk.data(), n);
        if (n < chunk.size()) break;
    }
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(destination.c_str());
    return ok;
}

void WriteFileReplacing(const std::string& path, const std::function<void(TStream&)>& write) {
    const std::string target = FileToReplace(path);
    if (IsSpecialFile(target)) return WriteThrough(target, fmCreate, write);
    const std::string fresh = NewFileBeside(target, ModeOfReplacedFile(target));
    try {
        WriteThrough(fresh, fmOpenWrite, write);
        SyncFile(fresh);
        if (::rename(fresh.c_str(), target.c_str()) != 0) RaiseCreateError(path, errno);
    } catch (...) {
        ::unlink(fresh.c_str());
        throw;
    }
}
