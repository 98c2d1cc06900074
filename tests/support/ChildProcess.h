#pragma once

#include <functional>
#include <string>

// Runs code in a forked child, for what must not touch the test process:
// an address-space limit, another user's identity, a mount namespace. The
// child ends with _exit, so nothing of the test runs twice.

// The exit code body returns in the child, 99 when it raises, or -1 when
// the child did not exit by itself (a crash, a signal).
int ExitCodeOfChild(const std::function<int()>& body);

// The text task returns in the child, or "the child process failed" when it
// did not return one (it raised, crashed, or the text was not passed back).
std::string OutputOfChild(const std::function<std::string()>& task);
