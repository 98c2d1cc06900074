#include "ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's exit status, or -1 when it did not exit by itself.
int WaitForExit(pid_t child) {
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

int ExitCodeOfChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    return WaitForExit(child);
}

std::string OutputOfChild(const std::function<std::string()>& task) {
    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        bool sent = false;
        try {
            const std::string result = task();
            sent = ::write(channel[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        } catch (...) {
        }
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    return WaitForExit(child) == 0 ? result : "the child process failed";
}
