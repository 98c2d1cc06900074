/*
 * Runs test code in forked children, and starts whole programs with a socket pair as their
 * standard input and output. ExitCodeOfChild and OutputOfChild fork, run a function, end the child
 * with _exit and reap it through WaitForExit. TRunningProgram keeps the child's pid, the test's
 * end of the channel, bytes read but not yet returned, and, once reaped, how the child ended. A
 * non-empty FEnding marks the child as reaped, so Signal, Running and the destructor no longer act
 * on the pid.
 */
#include "ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace {

// The child's exit status, or -1 when it did not exit by itself.
int WaitForExit(pid_t child) {
    int status = 0;
    // A failed fork (child -1), a failed waitpid, or an end by signal all give -1.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

int ExitCodeOfChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        // 99 stays in place when body raises, because the catch swallows the exception and _exit
        // passes the default on.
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
    // A failed pipe is reported as text, which a test compares like any other output.
    if (::pipe(channel) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        bool sent = false;
        try {
            const std::string result = task();
            // A short write counts as failure, so the parent reports "the child process failed"
            // instead of returning a cut text.
            sent = ::write(channel[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        } catch (...) {
        }
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[4096];
    // read gives 0 only once every write end is closed; the parent closed its copy above, so this
    // loop ends when the child exits. Reading before waiting also keeps a child that writes more
    // than the pipe holds from blocking for ever.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    // The text is returned only on exit code 0, which the child gives only after a complete write.
    return WaitForExit(child) == 0 ? result : "the child process failed";
}

namespace {

std::string EndingOf(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "stopped";
}

}  // namespace

TRunningProgram::TRunningProgram(const std::vector<std::string>& arguments, const std::vector<int>& ignored) {
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
        throw std::runtime_error("no channel to the program");
    // Made before the fork: between fork and exec only calls that are safe
    // in a copy of a process with threads.
    std::vector<char*> argv;
    // execv takes char* pointers; the argument strings are not changed.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    FChild = ::fork();
    // In the child, standard input and output both become the same socket end, so the test writes
    // the program's input and reads its output through channel[0].
    if (FChild == 0) {
        ::dup2(channel[1], 0);
        ::dup2(channel[1], 1);
        // The mask inherited from the forking thread could block signals that a test later sends
        // with Signal.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // exec keeps ignored signals ignored, so this loop turns any that the test process ignores
        // back to default before the ignored list is applied. SIGKILL and SIGSTOP cannot be
        // changed, and the results are not checked.
        for (int signal = 1; signal < NSIG; ++signal) {
            struct sigaction action {};
            action.sa_handler = SIG_DFL;
            ::sigaction(signal, &action, nullptr);
        }
        for (const int signal : ignored) {
            struct sigaction action {};
            action.sa_handler = SIG_IGN;
            ::sigaction(signal, &action, nullptr);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(channel[1]);
    // channel[1] is closed first, so a failed fork leaves neither end open once the exception is
    // thrown.
    if (FChild < 0) {
        ::close(channel[0]);
        throw std::runtime_error("the program was not started");
    }
    FChannel = channel[0];
}

TRunningProgram::~TRunningProgram() {
    // A child not yet reaped is killed and waited for, so no program started here outlives the
    // object.
    if (FEnding.empty() && FChild > 0) {
        ::kill(FChild, SIGKILL);
        int status = 0;
        ::waitpid(FChild, &status, 0);
    }
    if (FChannel >= 0) ::close(FChannel);
}

std::string TRunningProgram::ReadLine(std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        // Buffered bytes are searched first, because one read may bring several lines; later calls
        // return them without waiting.
        const auto end = FBuffered.find('\n');
        if (end != std::string::npos) {
            std::string line = FBuffered.substr(0, end);
            FBuffered.erase(0, end + 1);
            return line;
        }
        // The time left is worked out on each pass, so all the polls together stay within one
        // window: with 60 s allowed and 10 s spent, poll gets 50000 ms.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return {};
        pollfd ready{FChannel, POLLIN, 0};
        const int n = ::poll(&ready, 1, static_cast<int>(left));
        // A signal interrupting poll restarts the loop with the time worked out again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        char bytes[4096];
        const ssize_t got = ::read(FChannel, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) continue;
        // A read of 0 means the program closed its end of the channel.
        if (got <= 0) return {};
        FBuffered.append(bytes, static_cast<std::size_t>(got));
    }
}

std::vector<std::string> TRunningProgram::ReadLinesUntil(const std::string& last) {
    std::vector<std::string> lines;
    // The loop stops at the first "", which ReadLine also returns for an empty line the program
    // writes.
    for (std::string line; !(line = ReadLine()).empty();) {
        lines.push_back(line);
        if (line == last) break;
    }
    return lines;
}

void TRunningProgram::WriteLine(const std::string& line) {
    const std::string bytes = line + "\n";
    // No SIGPIPE for the test when the program has gone.
    [[maybe_unused]] const ssize_t sent = ::send(FChannel, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void TRunningProgram::Signal(int signal) {
    if (FEnding.empty()) ::kill(FChild, signal);
}

bool TRunningProgram::Running() {
    if (!FEnding.empty()) return false;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs. Only a return equal to the pid means
    // the child ended, and its status is then recorded so that it is reaped once; any other
    // return, an error included, counts as still running.
    if (::waitpid(FChild, &status, WNOHANG) != FChild) return true;
    FEnding = EndingOf(status);
    return false;
}

std::string TRunningProgram::Ending(std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (Running()) {
        // Checks every 10 ms. Past the deadline the child is killed and reaped, and the recorded
        // ending says that it had to be.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(FChild, SIGKILL);
            int status = 0;
            ::waitpid(FChild, &status, 0);
            FEnding = "still running";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return FEnding;
}
