#include "base/FileUtils.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string_view>

#include "base/Exceptions.h"
#include "base/FileAttributes.h"
#include "base/FileReader.h"
#include "base/FixedTexts.h"
#include "base/ScopeExit.h"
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
// open for writing, not handed to programs the process starts. Its mode is
// `mode` as the folder lets it be made: less the umask, or as the folder's
// default access list says.
int CreateUniqueFile(std::string& pattern, mode_t mode) {
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t start = pattern.size() - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        for (std::size_t i = 0; i < 6; ++i) pattern[start + i] = Letters[random[i] % (sizeof Letters - 1)];
        const int handle = ::open(pattern.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (handle >= 0 || errno != EEXIST) return handle;
    }
    errno = EEXIST;
    return -1;
}

// Whether the system would follow the link `link` (described by `info`):
// in a folder everyone may write that keeps each one's entries to its owner
// (a sticky one, such as /tmp), only a link of the follower's own or of the
// folder's owner is followed, so that another user cannot plant a link there
// that turns a save onto a file of the saver's. The system keeps to this
// rule for root too.
bool MayFollowLink(const std::string& link, const struct stat& info) {
    if (info.st_uid == ::geteuid()) return true;
    const std::string folder = FolderOf(link);
    struct stat shared {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &shared) != 0) return false;
    const bool everyonesFolder = (shared.st_mode & S_ISVTX) != 0 && (shared.st_mode & S_IWOTH) != 0;
    return !everyonesFolder || info.st_uid == shared.st_uid;
}

// The file a save replaces: the end of a chain of links, else the path
// itself. A link to a file not yet there names the file to make, as a write
// through the link would. A link the system would not follow is refused as
// the system refuses it; links among the folders of the path are the
// system's to follow, with the same rule.
std::string FileToReplace(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        if (!MayFollowLink(current, info)) RaiseCreateError(path, EACCES);
        char target[PATH_MAX];
        const auto n = ::readlink(current.c_str(), target, sizeof target);
        if (n < 0) RaiseCreateError(path, errno);
        if (static_cast<std::size_t>(n) == sizeof target) RaiseCreateError(path, ENAMETOOLONG);
        const std::string link(target, static_cast<std::size_t>(n));
        current = !link.empty() && link.front() == '/' ? link : FolderOf(current) + link;
    }
    RaiseCreateError(path, ELOOP);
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

// What a save writes: the bytes `Write` puts into the stream, and how many
// they will be where the caller knows it beforehand.
struct TSaveContent {
    const std::function<void(TStream&)>& Write;
    std::optional<std::uint64_t> Length;
};

// How a save writes its file, and so what it does once all is written and
// what a failure leaves behind.
enum class TWriteInto {
    NewFile,  // a hidden file beside the target: synced; a failure leaves the target as it was
    OldFile,  // the target itself: cut to the new length and synced; a failure may have damaged it
    Node,     // a device or a pipe: nothing to cut or sync
};

[[noreturn]] void RaiseWriteError(const std::string& path, const std::string& reason, TWriteInto into) {
    const char* text = into == TWriteInto::OldFile ? FixedTexts::FileDamagedError : FixedTexts::FileWriteError;
    throw EWriteError(FormatFixed(text, {path, reason}));
}

// Writing a file clears its set-id bits unless the writer is privileged.
// Its owner may set them again, but for a group the owner is not in; a
// file the user does not own loses them as it would to any other program.
void PutBackModeBits(int handle, mode_t mode) {
    struct stat info {};
    if (::fstat(handle, &info) == 0 && (info.st_mode & AllModeBits) != (mode & AllModeBits)) {
        [[maybe_unused]] const int kept = ::fchmod(handle, mode & AllModeBits);
    }
}

// Runs the content's writer into the file and puts what it wrote where it
// belongs, with the mode bits the file is to keep (none for a new one). A
// write the system refused is raised naming the file and the system's
// reason; written into the old file, the error says it may be damaged, also
// when what was to be saved could not be read.
void WriteAll(TFileStream& file, const std::string& path, const TSaveContent& content, TWriteInto into,
              const struct stat* keep = nullptr) {
    try {
        content.Write(file);
        file.Flush();
    } catch (const Exception& e) {
        if (file.LastError() != 0) RaiseWriteError(path, SystemErrorText(file.LastError()), into);
        if (into != TWriteInto::OldFile) throw;
        RaiseWriteError(path, e.Message(), into);
    }
    if (into == TWriteInto::Node) return;
    const off_t length = ::lseek(file.Handle(), 0, SEEK_CUR);
    if (length < 0) RaiseWriteError(path, SystemErrorText(errno), into);
    // The old file is cut to its new length, and so is a new file written
    // shorter than the room reserved for it, which would keep the rest.
    const bool cut =
        into == TWriteInto::OldFile || (content.Length && *content.Length > static_cast<std::uint64_t>(length));
    if (cut && ::ftruncate(file.Handle(), length) != 0) RaiseWriteError(path, SystemErrorText(errno), into);
    if (keep != nullptr) PutBackModeBits(file.Handle(), keep->st_mode);
    if (::fsync(file.Handle()) != 0) RaiseWriteError(path, SystemErrorText(errno), into);
}

// Asks the file system for room for `length` bytes from the start of the
// file before anything is written, where it can tell: a disk without that
// room then fails the save before the first old byte is overwritten. The
// file keeps its length until the write; a file system that cannot reserve
// is written as before.
void ReserveRoom(int handle, const std::string& path, std::optional<std::uint64_t> length) {
    if (!length || *length == 0 || *length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return;
    while (::fallocate(handle, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(*length)) != 0) {
        if (errno == EINTR) continue;
        if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL || errno == ENODEV) return;
        // Nothing is written yet: the old file is as it was.
        RaiseWriteError(path, SystemErrorText(errno), TWriteInto::NewFile);
    }
}

// The hidden name a new file gets beside `target`; the target's name is cut
// where the whole would pass what a folder entry may hold.
std::string HiddenNameBeside(const std::string& target) {
    constexpr std::size_t MaxName = 255;
    constexpr std::string_view Suffix = ".rvqXXXXXX";
    const std::size_t nameStart = target.rfind('/') + 1;  // 0 when there is no "/"
    const std::string name = target.substr(nameStart, MaxName - 1 - Suffix.size());
    return target.substr(0, nameStart) + "." + name + std::string(Suffix);
}

// Whether renaming over the old file could keep everything it has: one
// name only (a rename would part the other names from the new content),
// not a mount (a file bound onto the name, which no rename may replace),
// and a folder whose sticky bit lets this user replace it. What the new
// file can be given is found out once it exists.
bool RenameCanKeep(const std::string& target, int oldHandle, const struct stat& old) {
    if (old.st_nlink != 1) return false;
    struct statx mount {};
    if (::statx(oldHandle, "", AT_EMPTY_PATH, 0, &mount) == 0 && (mount.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
        return false;
    const uid_t user = ::geteuid();
    if (user == 0 || old.st_uid == user) return true;
    const std::string folder = FolderOf(target);
    struct stat info {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0) return false;
    return (info.st_mode & S_ISVTX) == 0 || info.st_uid == user;
}

// Writes the new content into a hidden file beside the target and renames
// it over the target once it is on disk. `old` is the file replaced (open
// for reading in `oldHandle`), or null when there is none yet. False, with
// nothing written and nothing left beside the target, when the new file
// cannot be made to carry what the old one has.
bool ReplaceThroughNewFile(const std::string& path, const std::string& target, const struct stat* old, int oldHandle,
                           const TSaveContent& content) {
    std::string fresh = HiddenNameBeside(target);
    // A new file is made as creating it in the folder would make it; one that
    // replaces a file stays the user's alone until it has the old file's mode.
    const int handle = CreateUniqueFile(fresh, old == nullptr ? 0666 : 0600);
    if (handle < 0) {
        // A folder the user may not write, or a name too long for the file
        // system: the old file is written in place. A full disk or quota is
        // raised instead, as writing in place there could damage the file.
        if (old != nullptr && (errno == EACCES || errno == EPERM || errno == ENAMETOOLONG)) return false;
        RaiseCreateError(path, errno);
    }
    try {
        TFileStream file(handle, path);
        // What the system will not let the new file carry sends the save to
        // the old file; a failure of any other kind (no room for one more
        // attribute) fails the save, as writing in place would then risk it.
        if (const int error = old != nullptr ? MatchFileAttributes(handle, oldHandle, *old) : 0) {
            if (!IsRefusedAttribute(error)) RaiseCreateError(path, error);
            ::unlink(fresh.c_str());
            return false;
        }
        ReserveRoom(handle, path, content.Length);
        WriteAll(file, path, content, TWriteInto::NewFile, old);
        if (::rename(fresh.c_str(), target.c_str()) != 0) RaiseCreateError(path, errno);
    } catch (...) {
        ::unlink(fresh.c_str());
        throw;
    }
    SyncFolderOf(target);
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens the old file without waiting. A file under another program's lease
// (a file server sharing it) is opened once its holder lets it go or the
// system breaks the lease, which it does within its own bounded time; till
// then the open fails with EWOULDBLOCK while the holder is asked to let go.
int OpenWaitingOutALease(const std::string& target, int flags) {
    using namespace std::chrono;
    const auto giveUp = steady_clock::now() + minutes(2);
    for (;;) {
        const int handle = ::open(target.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        if (handle >= 0 || errno != EWOULDBLOCK || steady_clock::now() > giveUp) return handle;
        const timespec pause{0, 20'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

// A handle on the file the save looked at (`seen`), only to ask again what
// it is: it needs no leave to read the file. Raises when the name no longer
// holds that file.
int HoldFileSeen(const std::string& path, const std::string& target, const struct stat& seen) {
    const int handle = ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) RaiseCreateError(path, errno);
    struct stat held {};
    if (::fstat(handle, &held) == 0 && SameFile(held, seen)) return handle;
    ::close(handle);
    RaiseCreateError(path, EAGAIN);
}

// What a save in place that failed leaves of the old file (`had`: as it was
// when opened): no room that a reservation got past its end, which ext4
// keeps there until the file is next cut, leaving a disk full that other
// programs then fail to write; the mode bits, which reserving room and
// writing clear for a saver without privilege; and, where nothing was
// written, its time of change.
void TidyAfterFailureInPlace(TFileStream& file, const struct stat& had, bool written) {
    const int handle = file.Handle();
    if (written) {
        // What the stream still holds would go in later, clearing the bits again.
        try {
            file.Flush();
        } catch (const Exception&) {
        }
    }
    struct stat now {};
    if (::fstat(handle, &now) != 0) return;
    // A length that changed although this save wrote nothing is another
    // program's doing: its bytes stay, and the system's clearing of the bits.
    if (!written && now.st_size != had.st_size) return;
    if (now.st_blocks > had.st_blocks) {
        [[maybe_unused]] const int cut = ::ftruncate(handle, now.st_size);
    }
    PutBackModeBits(handle, had.st_mode);
    if (!written) {
        const timespec times[2] = {{0, UTIME_OMIT}, had.st_mtim};
        [[maybe_unused]] const int kept = ::futimens(handle, times);
    }
}

// Overwrites the old file itself, from its start, and cuts it to the new
// length: its owner, group, mode, attributes and other names stay, but a
// failure part-way leaves it damaged. Only the file the save looked at,
// held open in `seenHandle`, is written: in a folder where others may
// rename, another file or a pipe may have taken the name since, and it is
// neither to be overwritten nor given the first file's set-id bits.
void WriteInPlace(const std::string& path, const std::string& target, int seenHandle, const TSaveContent& content) {
    // Without waiting: in a folder where others may rename, a named pipe may
    // have taken the name since the save looked at it, and a blocking open
    // of it would hold the window until some reader came. Not created: in a
    // sticky folder the system refuses to create another user's file even
    // where it lets us write it.
    const int handle = OpenWaitingOutALease(target, O_WRONLY);
    if (handle < 0) RaiseCreateError(path, errno);
    TFileStream file(handle, path);
    // Both are asked once the write open is done: on an overlay, opening a
    // file of a lower layer for writing copies it up, and every handle on it
    // then reports the copy's device and inode.
    struct stat own {};
    struct stat seen {};
    if (::fstat(handle, &own) != 0 || ::fstat(seenHandle, &seen) != 0) RaiseCreateError(path, errno);
    if (!S_ISREG(own.st_mode) || !SameFile(own, seen)) RaiseCreateError(path, EAGAIN);
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) RaiseCreateError(path, errno);
    try {
        ReserveRoom(handle, path, content.Length);
    } catch (...) {
        TidyAfterFailureInPlace(file, own, false);
        throw;
    }
    try {
        WriteAll(file, path, content, TWriteInto::OldFile, &own);
    } catch (...) {
        TidyAfterFailureInPlace(file, own, true);
        throw;
    }
}

// An existing regular file is replaced by a rename where the new file can
// keep everything the old one had, as a careful editor does; otherwise it
// is written in place. What the old file has is read from it once open,
// for the same reason as in WriteInPlace.
void ReplaceExistingFile(const std::string& path, const std::string& target, const struct stat& seen,
                         const TSaveContent& content) {
    // Open for reading to copy its attributes; a file the user may only
    // write is written in place. Any other failure (an I/O error, no memory,
    // the file gone) fails the save rather than risk the old file in place.
    const int oldHandle = OpenWaitingOutALease(target, O_RDONLY);
    if (oldHandle < 0) {
        if (errno != EACCES && errno != EPERM) RaiseCreateError(path, errno);
        const int heldHandle = HoldFileSeen(path, target, seen);
        const TScopeExit close([heldHandle] { ::close(heldHandle); });
        return WriteInPlace(path, target, heldHandle, content);
    }
    const TScopeExit close([oldHandle] { ::close(oldHandle); });
    struct stat old {};
    if (::fstat(oldHandle, &old) != 0) RaiseCreateError(path, errno);
    if (S_ISREG(old.st_mode) && RenameCanKeep(target, oldHandle, old) &&
        ReplaceThroughNewFile(path, target, &old, oldHandle, content))
        return;
    WriteInPlace(path, target, oldHandle, content);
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
    WriteAll(file, path, TSaveContent{write, std::nullopt}, TWriteInto::Node);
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
    const int handle = CreateUniqueFile(path, 0600);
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

void WriteFileReplacing(const std::string& path, const std::function<void(TStream&)>& write,
                        std::optional<std::uint64_t> length) {
    const TSaveContent content{write, length};
    const std::string target = FileToReplace(path);
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) {
        ReplaceThroughNewFile(path, target, nullptr, -1, content);
        return;
    }
    if (S_ISDIR(old.st_mode)) RaiseCreateError(path, EISDIR);
    if (!S_ISREG(old.st_mode)) return WriteIntoNode(path, target, write);
    // Renaming needs only the folder's permission; a file the user may not
    // write is refused as writing it in place would be.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) RaiseCreateError(path, errno);
    ReplaceExistingFile(path, target, old, content);
}
