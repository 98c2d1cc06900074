#include "base/FileAttributes.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

// The error of the last system call that failed, for the steps below that
// answer 0 or the reason they could not go on.
int LastError() { return errno != 0 ? errno : EIO; }

// The names of a file's extended attributes. A file system without them
// has none.
int AttributeNames(int handle, std::vector<std::string>& names) {
    names.clear();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::flistxattr(handle, nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? 0 : LastError();
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::flistxattr(handle, list.data(), list.size());
        if (got < 0 && errno == ERANGE) continue;  // grew in between
        if (got < 0) return LastError();
        for (std::size_t start = 0; start < static_cast<std::size_t>(got);) {
            const std::size_t end = list.find('\0', start);
            if (end == std::string::npos) break;
            names.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        return 0;
    }
    return EAGAIN;
}

int AttributeValue(int handle, const std::string& name, std::string& value) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::fgetxattr(handle, name.c_str(), nullptr, 0);
        if (size < 0) return LastError();
        value.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(handle, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return LastError();
        value.resize(static_cast<std::size_t>(got));
        return 0;
    }
    return EAGAIN;
}

// The new file may have been given attributes of its own on creation (a
// folder's default access list, a security label): those the old file
// lacks go, and each of the old file's it does not have already is set (a
// label the system gave alike may be one the user could not set).
int CopyAttributes(int fresh, int old) {
    std::vector<std::string> oldNames, freshNames;
    if (const int error = AttributeNames(old, oldNames)) return error;
    if (const int error = AttributeNames(fresh, freshNames)) return error;
    for (const std::string& name : freshNames) {
        if (std::find(oldNames.begin(), oldNames.end(), name) != oldNames.end()) continue;
        if (::fremovexattr(fresh, name.c_str()) != 0) return LastError();
    }
    std::string value, given;
    for (const std::string& name : oldNames) {
        if (const int error = AttributeValue(old, name, value)) return error;
        if (AttributeValue(fresh, name, given) == 0 && given == value) continue;
        if (::fsetxattr(fresh, name.c_str(), value.data(), value.size(), 0) != 0) return LastError();
    }
    return 0;
}

// Flags such as no-dump or no-atime live in the inode; of those only what a
// user may set is compared, as the system keeps its own (extents, inline
// data) as it likes. A file system that keeps none answers alike for both.
constexpr int UserFlags = FS_FL_USER_MODIFIABLE;

int ReadInodeFlags(int handle, int& flags) {
    flags = 0;
    if (::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0 || errno == ENOTTY || errno == ENOTSUP) return 0;
    return LastError();
}

int CopyInodeFlags(int fresh, int old) {
    int wanted = 0, got = 0;
    if (const int error = ReadInodeFlags(old, wanted)) return error;
    if (const int error = ReadInodeFlags(fresh, got)) return error;
    // The system lets no rename take the name of an append-only or immutable
    // file, and a new file given such a flag could not be removed again.
    if ((wanted & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0) return EPERM;
    if ((got & UserFlags) == (wanted & UserFlags)) return 0;
    int flags = (got & ~UserFlags) | (wanted & UserFlags);
    if (::ioctl(fresh, FS_IOC_SETFLAGS, &flags) != 0) return LastError();
    if (const int error = ReadInodeFlags(fresh, got)) return error;
    return (got & UserFlags) == (wanted & UserFlags) ? 0 : EPERM;
}

}  // namespace

int MatchFileAttributes(int fresh, int old, const struct stat& oldInfo) {
    errno = 0;
    struct stat info {};
    if (::fstat(fresh, &info) != 0) return LastError();
    // Owner and group first: a change of owner clears the set-id bits.
    if ((info.st_uid != oldInfo.st_uid || info.st_gid != oldInfo.st_gid) &&
        ::fchown(fresh, oldInfo.st_uid, oldInfo.st_gid) != 0)
        return LastError();
    if (const int error = CopyAttributes(fresh, old)) return error;
    if (const int error = CopyInodeFlags(fresh, old)) return error;
    // A set-group-id bit for a group the user is not in is dropped without
    // an error: only the mode read back tells.
    if (::fchmod(fresh, oldInfo.st_mode & AllModeBits) != 0 || ::fstat(fresh, &info) != 0) return LastError();
    const bool matched = (info.st_mode & AllModeBits) == (oldInfo.st_mode & AllModeBits) &&
                         info.st_uid == oldInfo.st_uid && info.st_gid == oldInfo.st_gid;
    return matched ? 0 : EPERM;
}

bool IsRefusedAttribute(int error) {
    switch (error) {
        case EPERM:
        case EACCES:
        case ENOTSUP:  // also EOPNOTSUPP here
        case EINVAL:   // an owner or group the file system cannot store, a flag it does not know
        case ENODATA:  // an attribute the old file lost in between
        case E2BIG:    // an attribute bigger than the file system takes
        case ERANGE:
            return true;
        default:
            return false;
    }
}
