// However the program ends short of a crash, nothing of a decoded attachment
// stays in the temporary folder. The program runs on its own (ProgramChild)
// in a temporary folder of the test's, shows a message with two attachments,
// and is ended from outside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ScopedEnv.h"
#include "ScopedTempFolder.h"
#include "ScriptedServer.h"
#include "base/ScopeExit.h"

namespace {

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The attachments' files the program said it shows, once it has shown them.
std::vector<std::string> StoredFiles(const std::vector<std::string>& lines) {
    std::vector<std::string> stored;
    for (const std::string& line : lines)
        if (line.rfind("stored ", 0) == 0) stored.push_back(line.substr(7));
    return stored;
}

// Waits until the program says ready, and checks that both attachments
// are then files with the prefix in the folder.
void ExpectShownInFolder(TRunningProgram& program, const TScopedTempFolder& temp, const std::string& ready) {
    const std::vector<std::string> lines = program.ReadLinesUntil(ready);
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back(), ready);
    const std::vector<std::string> stored = StoredFiles(lines);
    ASSERT_EQ(stored.size(), 2u);
    for (const std::string& path : stored) {
        EXPECT_TRUE(FileExists(path)) << path;
        EXPECT_EQ(path.rfind(temp.Path() + "/rvq", 0), 0u) << path;
    }
    EXPECT_EQ(temp.Files().size(), 2u);
}

std::vector<std::string> RestOfOutput(TRunningProgram& program) { return program.ReadLinesUntil({}); }

// The program's own temporary folder, also where Qt keeps its run-time
// files, which would otherwise be made inside it.
struct TProgramFolder {
    TScopedTempFolder Temp;
    TScopedEnv Runtime{"XDG_RUNTIME_DIR", Temp.Path()};
};

struct TEndCase {
    const char* Name;
    const char* Mode;               // what the program does once the message is shown
    const char* Ready;              // what it says once it can be ended
    int Signal;                     // what ends it; none: a line on its input
    int Then;                       // a second signal sent right after it, if any
    std::vector<std::string> Rest;  // what it says after that
    const char* Ending;
};

// A signal ends it as closing the main window does: ProgramMain returns 0
// with the windows destroyed, their files gone with them. exit() from inside
// the event loop leaves the windows alone; the files go all the same.
const TEndCase EndCases[] = {
    {"Sigterm", "wait", "shown", SIGTERM, 0, {"returned 0 left 0"}, "exit status 0"},
    {"Sighup", "wait", "shown", SIGHUP, 0, {"returned 0 left 0"}, "exit status 0"},
    {"Sigint", "wait", "shown", SIGINT, 0, {"returned 0 left 0"}, "exit status 0"},
    // As a service manager stopping a session sends them: one request.
    {"SigtermAndSighupTogether", "wait", "shown", SIGTERM, SIGHUP, {"returned 0 left 0"}, "exit status 0"},
    // The error box's own loop ends too, and the application's after it.
    {"SigtermWithTheErrorBoxOpen",
     "box",
     "error a box",
     SIGTERM,
     0,
     {"box closed", "returned 0 left 0"},
     "exit status 0"},
    // What the display library meets first when the display goes away.
    {"WriteIntoABrokenPipe", "broken-pipe", "the write failed", SIGTERM, 0, {"returned 0 left 0"}, "exit status 0"},
    // As the display library does when the display goes away.
    {"ExitFromTheEventLoop", "exit-on-line", "shown", 0, 0, {}, "exit status 1"},
};

void PrintTo(const TEndCase& c, std::ostream* out) { *out << c.Name; }

class ProgramEnd : public ::testing::TestWithParam<TEndCase> {};

TEST_P(ProgramEnd, LeavesNoAttachmentFileInTheTemporaryFolder) {
    const TEndCase& c = GetParam();
    const TProgramFolder folder;
    const TScopedTempFolder& temp = folder.Temp;
    TRunningProgram program({RQ_PROGRAM_CHILD, c.Mode});
    ASSERT_NO_FATAL_FAILURE(ExpectShownInFolder(program, temp, c.Ready));
    if (c.Signal != 0)
        program.Signal(c.Signal);
    else
        program.WriteLine("now");
    if (c.Then != 0) program.Signal(c.Then);
    EXPECT_EQ(RestOfOutput(program), c.Rest);
    EXPECT_EQ(program.Ending(), c.Ending);
    EXPECT_TRUE(temp.Files().empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEnd, ::testing::ValuesIn(EndCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A signal that comes while a dialogue runs on the window's thread neither
// cuts the dialogue short nor is lost: the program ends once it is over.
TEST(ProgramEndDuringADialogue, ASignalEndsTheProgramOnceTheDialogueIsOver) {
    const TProgramFolder folder;
    const TScopedTempFolder& temp = folder.Temp;
    ScriptedServer server({ScriptedServer::Send("+OK ready\r\n"), ScriptedServer::Await(),
                           ScriptedServer::Send("+OK\r\n"), ScriptedServer::Await(), ScriptedServer::Send("+OK\r\n"),
                           ScriptedServer::Await(), ScriptedServer::Pause(1000), ScriptedServer::Send("+OK 0 0\r\n")});
    TRunningProgram program({RQ_PROGRAM_CHILD, "fetch", std::to_string(server.Port())});
    ASSERT_NO_FATAL_FAILURE(ExpectShownInFolder(program, temp, "shown"));
    ASSERT_EQ(program.ReadLine(), "fetching");
    program.Signal(SIGTERM);
    // Asserted: when the program is gone before the dialogue, nothing would
    // end the server's wait for it.
    ASSERT_EQ(RestOfOutput(program), (std::vector<std::string>{"fetched", "returned 0 left 0"}));
    EXPECT_EQ(program.Ending(), "exit status 0");
    EXPECT_TRUE(temp.Files().empty());
    EXPECT_EQ(server.ReceivedLines(), (std::vector<std::string>{"USER user", "PASS secret", "STAT"}));
}

// Started through nohup, the program keeps running when its terminal goes.
TEST(ProgramEndIgnored, ASignalIgnoredAtTheStartStaysIgnored) {
    const TProgramFolder folder;
    const TScopedTempFolder& temp = folder.Temp;
    TRunningProgram program({RQ_PROGRAM_CHILD, "wait"}, {SIGHUP});
    ASSERT_NO_FATAL_FAILURE(ExpectShownInFolder(program, temp, "shown"));
    program.Signal(SIGHUP);
    EXPECT_EQ(program.ReadLine(std::chrono::milliseconds(500)), "");
    EXPECT_TRUE(program.Running());
    program.Signal(SIGTERM);
    EXPECT_EQ(RestOfOutput(program), std::vector<std::string>{"returned 0 left 0"});
    EXPECT_EQ(program.Ending(), "exit status 0");
    EXPECT_TRUE(temp.Files().empty());
}

// The window's thread can be stuck without end: in a save into a pipe whose
// reader never reads, or in a wait that only a fatal signal ends, as on a
// hung network mount. A first signal cannot end the program before the
// thread comes back; a second one, later than the first, ends it at once,
// as that signal does by default, and leaves the files as a crash does.
// Once the thread comes back, the first one ends it as closing does.
enum class TStuck { InAPipe, InAWaitOnlyAFatalSignalEnds };

struct TStuckCase {
    const char* Name;
    TStuck Where;
    int First;
    int Second;  // none: the thread is let go instead
    std::vector<std::string> Rest;
    const char* Ending;
};

const TStuckCase StuckCases[] = {
    {"SecondSigtermEndsASaveIntoAPipe", TStuck::InAPipe, SIGTERM, SIGTERM, {}, "killed by signal 15"},
    {"SigintAfterSighupEndsASaveIntoAPipe", TStuck::InAPipe, SIGHUP, SIGINT, {}, "killed by signal 2"},
    {"FirstSignalEndsItOnceTheSaveReturns",
     TStuck::InAPipe,
     SIGTERM,
     0,
     {"saved", "returned 0 left 0"},
     "exit status 0"},
    {"SecondSigtermEndsAWaitAsOnAHungMount",
     TStuck::InAWaitOnlyAFatalSignalEnds,
     SIGTERM,
     SIGTERM,
     {},
     "killed by signal 15"},
    {"SigintAfterSighupEndsAWaitAsOnAHungMount",
     TStuck::InAWaitOnlyAFatalSignalEnds,
     SIGHUP,
     SIGINT,
     {},
     "killed by signal 2"},
    {"FirstSignalEndsItOnceTheWaitIsOver",
     TStuck::InAWaitOnlyAFatalSignalEnds,
     SIGTERM,
     0,
     {"released", "returned 0 left 0"},
     "exit status 0"},
};

void PrintTo(const TStuckCase& c, std::ostream* out) { *out << c.Name; }

// A line of the program's /proc status, without its name; "" when missing.
std::string StatusField(pid_t program, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(program) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name, 0) == 0) return line.substr(name.size());
    return {};
}

// Waits until `holds` says yes of the program, for a few seconds at most.
bool WaitUntil(const std::function<bool()>& holds) {
    for (int i = 0; i < 500; ++i) {
        if (holds()) return true;
        ::usleep(10'000);
    }
    return holds();
}

// The bytes waiting in the pipe read from `reader`.
int Waiting(int reader) {
    int bytes = 0;
    return ::ioctl(reader, FIONREAD, &bytes) == 0 ? bytes : -1;
}

// Reads the pipe until its writer closes it; false when that takes too long.
bool ReadToTheEnd(int reader) {
    char buffer[65536];
    for (;;) {
        pollfd ready{reader, POLLIN, 0};
        if (::poll(&ready, 1, 60'000) <= 0) return false;
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    }
}

class ProgramEndStuck : public ::testing::TestWithParam<TStuckCase> {};

TEST_P(ProgramEndStuck, ASecondSignalEndsItAtOnce) {
    const TStuckCase& c = GetParam();
    const TProgramFolder folder;
    const TScopedTempFolder& temp = folder.Temp;
    const bool inAPipe = c.Where == TStuck::InAPipe;
    const std::string pipe = temp.Path() + "/stuck";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const TScopeExit close([reader] { ::close(reader); });
    TRunningProgram program(inAPipe ? std::vector<std::string>{RQ_PROGRAM_CHILD, "save", pipe}
                                    : std::vector<std::string>{RQ_PROGRAM_CHILD, "stuck"});
    ASSERT_NO_FATAL_FAILURE(ExpectShownInFolder(program, temp, "shown"));
    ASSERT_EQ(program.ReadLine(), inAPipe ? "saving" : "stuck");
    if (inAPipe) {
        const int full = ::fcntl(reader, F_GETPIPE_SZ);
        ASSERT_TRUE(WaitUntil([&] { return Waiting(reader) == full; })) << "the pipe never filled";
    } else {
        ASSERT_TRUE(WaitUntil([&] { return StatusField(program.Pid(), "State:").find('D') != std::string::npos; }))
            << "the window's thread never waited";
    }

    program.Signal(c.First);
    // Taken, and long enough ago not to be part of the second.
    EXPECT_TRUE(
        WaitUntil([&] { return StatusField(program.Pid(), "ShdPnd:").find_first_not_of("\t0") == std::string::npos; }));
    EXPECT_EQ(program.ReadLine(std::chrono::milliseconds(500)), "");
    EXPECT_TRUE(program.Running());
    if (c.Second != 0)
        program.Signal(c.Second);
    else if (inAPipe)
        EXPECT_TRUE(ReadToTheEnd(reader));
    else
        program.WriteLine("go");
    EXPECT_EQ(program.Ending(std::chrono::seconds(10)), c.Ending);
    EXPECT_EQ(RestOfOutput(program), c.Rest);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramEndStuck, ::testing::ValuesIn(StuckCases),
                         [](const auto& info) { return std::string(info.param.Name); });

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// A real X server on a display of its own, and what sends a program started
// meanwhile there: the xcb platform, and an address checker lenient about
// the X keyboard library, which hands strndup a counted string with no NUL
// after it (none of the program's code).
class TRealDisplay {
public:
    TRealDisplay() {
        const std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty()) {
            FMissing = "no Xvfb";
            return;
        }
        FServer = std::make_unique<TRunningProgram>(
            std::vector<std::string>{xvfb, "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        const std::string display = FServer->ReadLine();
        if (display.empty()) {
            FMissing = "Xvfb did not start";
            return;
        }
        const char* checks = std::getenv("ASAN_OPTIONS");
        FEnv.push_back(std::make_unique<TScopedEnv>("QT_QPA_PLATFORM", "xcb"));
        FEnv.push_back(std::make_unique<TScopedEnv>(
            "ASAN_OPTIONS", (checks != nullptr && *checks != '\0' ? std::string(checks) + ":" : std::string()) +
                                "strict_string_checks=0"));
        FEnv.push_back(std::make_unique<TScopedEnv>("DISPLAY", ":" + display));
    }
    // Why there is no display; "" when there is one.
    const std::string& Missing() const { return FMissing; }
    TRunningProgram& Server() { return *FServer; }

private:
    std::string FMissing;
    std::unique_ptr<TRunningProgram> FServer;
    std::vector<std::unique_ptr<TScopedEnv>> FEnv;
};

// The real thing behind the exit() row: an X server that goes away while the
// message is shown.
TEST(ProgramEndWithTheDisplay, AVanishingDisplayLeavesNoAttachmentFile) {
    TRealDisplay display;
    if (!display.Missing().empty()) GTEST_SKIP() << display.Missing();
    const TProgramFolder folder;
    const TScopedTempFolder& temp = folder.Temp;
    TRunningProgram program({RQ_PROGRAM_CHILD, "wait"});
    ASSERT_NO_FATAL_FAILURE(ExpectShownInFolder(program, temp, "shown"));
    display.Server().Signal(SIGTERM);
    EXPECT_EQ(RestOfOutput(program), std::vector<std::string>{});
    EXPECT_EQ(program.Ending(), "exit status 1");
    EXPECT_TRUE(temp.Files().empty());
}

// The window's thread keeps the quit signals blocked, but the desktop's
// opener of a web address, and the browser it starts, get them as any
// program does: else they would ignore Ctrl+C, a closed terminal and a
// logout.
TEST(ProgramOpensAWebAddress, TheOpenerStartsWithTheQuitSignalsOpen) {
    TRealDisplay display;
    if (!display.Missing().empty()) GTEST_SKIP() << display.Missing();
    const TProgramFolder folder;
    const TScopedTempFolder& temp = folder.Temp;
    // The opener the platform looks for first, which writes down what it
    // has blocked, its own (a program the shell starts may differ).
    const std::string opener = temp.Path() + "/xdg-open";
    const std::string seen = temp.Path() + "/blocked";
    std::ofstream(opener) << "#!/bin/sh\nwhile read -r line; do case $line in SigBlk:*) echo \"$line\" >'" << seen
                          << ".part';; esac; done </proc/$$/status\nmv '" << seen << ".part' '" << seen << "'\n";
    ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    const TScopedEnv where("PATH", temp.Path() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    TRunningProgram program({RQ_PROGRAM_CHILD, "open-url"});
    ASSERT_NO_FATAL_FAILURE(ExpectShownInFolder(program, temp, "shown"));
    ASSERT_EQ(program.ReadLine(), "opened");
    ASSERT_TRUE(WaitUntil([&seen] { return FileExists(seen); })) << "the opener was not started";
    std::string line;
    std::getline(std::ifstream(seen), line);
    const unsigned long long blocked = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) EXPECT_EQ(blocked & (1ULL << (signal - 1)), 0u) << signal;
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Ending(), "exit status 0");
}

}  // namespace
