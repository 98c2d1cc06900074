#include "FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "Exceptions.h"
#include "FixedTexts.h"

namespace {

bool IsSameFile(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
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

bool CopyFileReplacing(const std::string& source, const std::string& destination) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // Not truncated on opening: the destination may be the source itself
    // (the same name, or a link to it), whose content would be lost.
    const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }
    if (IsSameFile(in, out)) {
        ::close(in);
        ::close(out);
        return false;
    }
    std::vector<char> chunk(1 << 20);
    bool ok = ::ftruncate(out, 0) == 0;
    while (ok) {
        const auto n = ::read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        for (ssize_t done = 0; done < n;) {
            const auto w = ::write(out, chunk.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(destination.c_str());
    return ok;
}
