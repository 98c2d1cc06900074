#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Runs code in a forked child, for what must not touch the test process:
// an address-space limit, another user's identity, a mount namespace. The
// child ends with _exit, so nothing of the test runs twice.

// The exit code body returns in the child, 99 when it raises, or -1 when
// the child did not exit by itself (a crash, a signal).
int ExitCodeOfChild(const std::function<int()>& body);

// The text task returns in the child, or "the child process failed" when it
// did not return one (it raised, crashed, or the text was not passed back).
std::string OutputOfChild(const std::function<std::string()>& task);

// A program started on its own, with its standard input and output on one
// channel to the test, for tests that watch a running program and end it
// from outside. A program still running when this is gone is killed.
class TRunningProgram {
public:
    // arguments[0] is the program's path. The signals in ignored start
    // ignored in it, as nohup leaves SIGHUP; every other signal starts with
    // its default action and unblocked.
    explicit TRunningProgram(const std::vector<std::string>& arguments, const std::vector<int>& ignored = {});
    ~TRunningProgram();
    TRunningProgram(const TRunningProgram&) = delete;
    TRunningProgram& operator=(const TRunningProgram&) = delete;

    // The next line it writes, without the line break; "" once it closed
    // its output, or when none came within the time.
    std::string ReadLine(std::chrono::milliseconds within = std::chrono::seconds(60));
    // Lines until one equal to last (included) or until ReadLine gives ""
    // (with last "", every line to the end of its output).
    std::vector<std::string> ReadLinesUntil(const std::string& last);
    void WriteLine(const std::string& line);
    void Signal(int signal);
    pid_t Pid() const { return FChild; }
    bool Running();
    // How it ended, "exit status N" or "killed by signal N", waiting for it
    // within the time; "still running" (and it is killed) after that.
    std::string Ending(std::chrono::milliseconds within = std::chrono::seconds(60));

private:
    pid_t FChild = -1;
    int FChannel = -1;
    std::string FBuffered;
    std::string FEnding;
};
