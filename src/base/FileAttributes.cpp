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

// The names of a file's extended attributes; false when they cannot be
// read. A file system without them has none.
bool AttributeNames(int handle, std::vector<std::string>& names) {
    names.clear();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::flistxattr(handle, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::flistxattr(handle, list.data(), list.size());
        if (got < 0 && errno == ERANGE) continue;  // grew in between
        if (got < 0) return false;
        for (std::size_t start = 0; start < static_cast<std::size_t>(got);) {
            const std::size_t end = list.find('\0', start);
            if (end == std::string::npos) break;
            names.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        return true;
    }
    return false;
}

bool AttributeValue(int handle, const std::string& name, std::string& value) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::fgetxattr(handle, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(handle, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return false;
        value.resize(static_cast<std::size_t>(got));
        return true;
    }
    return false;
}

// The new file may have been given attributes of its own on creation (a
// folder's default access list, a security label): those the old file
// lacks go, and each of the old file's it does not have already is set (a
// label the system gave alike may be one the user could not set).
bool CopyAttributes(int fresh, int old) {
    std::vector<std::string> oldNames, freshNames;
    if (!AttributeNames(old, oldNames) || !AttributeNames(fresh, freshNames)) return false;
    for (const std::string& name : freshNames) {
        if (std::find(oldNames.begin(), oldNames.end(), name) != oldNames.end()) continue;
        if (::fremovexattr(fresh, name.c_str()) != 0) return false;
    }
    std::string value, given;
    for (const std::string& name : oldNames) {
        if (!AttributeValue(old, name, value)) return false;
        if (AttributeValue(fresh, name, given) && given == value) continue;
        if (::fsetxattr(fresh, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}

// Flags such as no-dump or no-atime live in the inode; of those only what a
// user may set is compared, as the system keeps its own (extents, inline
// data) as it likes. A file system that keeps none answers alike for both.
constexpr int UserFlags = FS_FL_USER_MODIFIABLE;

bool ReadInodeFlags(int handle, int& flags) {
    flags = 0;
    return ::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0 || errno == ENOTTY || errno == ENOTSUP;
}

bool CopyInodeFlags(int fresh, int old) {
    int wanted = 0, got = 0;
    if (!ReadInodeFlags(old, wanted) || !ReadInodeFlags(fresh, got)) return false;
    // The system lets no rename take the name of an append-only or immutable
    // file, and a new file given such a flag could not be removed again.
    if ((wanted & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0) return false;
    if ((got & UserFlags) == (wanted & UserFlags)) return true;
    int flags = (got & ~UserFlags) | (wanted & UserFlags);
    if (::ioctl(fresh, FS_IOC_SETFLAGS, &flags) != 0) return false;
    return ReadInodeFlags(fresh, got) && (got & UserFlags) == (wanted & UserFlags);
}

}  // namespace

bool MatchFileAttributes(int fresh, int old, const struct stat& oldInfo) {
    struct stat info {};
    if (::fstat(fresh, &info) != 0) return false;
    // Owner and group first: a change of owner clears the set-id bits.
    if ((info.st_uid != oldInfo.st_uid || info.st_gid != oldInfo.st_gid) &&
        ::fchown(fresh, oldInfo.st_uid, oldInfo.st_gid) != 0)
        return false;
    if (!CopyAttributes(fresh, old) || !CopyInodeFlags(fresh, old)) return false;
    // A set-group-id bit for a group the user is not in is dropped without
    // an error: only the mode read back tells.
    if (::fchmod(fresh, oldInfo.st_mode & AllModeBits) != 0 || ::fstat(fresh, &info) != 0) return false;
    return (info.st_mode & AllModeBits) == (oldInfo.st_mode & AllModeBits) && info.st_uid == oldInfo.st_uid &&
           info.st_gid == oldInfo.st_gid;
}
