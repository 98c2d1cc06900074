// A big line block gives its mapping back for the next big block to reuse.
// Whatever a block takes over must hold exactly what was written into it,
// and a spare too small for it must be passed over.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <new>
#include <string>

#include "base/Strings.h"

namespace {

// Lines of one letter, enough of them to take the list well past the size
// at which its bytes leave the heap for a mapping.
void Fill(TStrings& list, char letter, std::size_t bytes) {
    const std::string line(100, letter);
    for (std::size_t written = 0; written < bytes; written += line.size()) list.AppendLine(line);
}

// Every line of the list is the letter's line, and there are as many as Fill made.
bool HoldsOnly(const TStrings& list, char letter, std::size_t bytes) {
    const std::string line(100, letter);
    std::size_t count = 0;
    for (std::string_view held : list) {
        if (held != line) return false;
        ++count;
    }
    return count == (bytes + line.size() - 1) / line.size();
}

TEST(SpareMapping, ABlockThatTakesAGivenBackMappingHoldsOnlyItsOwnLines) {
    // Each size in turn: smaller than the mapping given back before it,
    // then bigger, so a spare is taken, passed over and grown.
    const std::size_t sizes[] = {1 << 20, 200 << 10, 3 << 20, 70 << 10, 2 << 20};
    char letter = 'a';
    for (const std::size_t bytes : sizes) {
        TStringList list;
        // A line put in while the bytes still lie in the heap must come along.
        list.AppendLine("first");
        Fill(list, letter, bytes);
        EXPECT_EQ(list.LineAt(0), "first");
        list.Delete(0);
        EXPECT_TRUE(HoldsOnly(list, letter, bytes)) << letter;
        ++letter;
    }
}

TEST(SpareMapping, AMappingTooSmallForTheNextBlockIsPassedOver) {
    // Holds on to whatever spare an earlier block left.
    TStringList holder;
    Fill(holder, 'h', 1 << 20);
    {
        // Freed at its first mapping: the smallest spare there can be.
        TStringList small;
        Fill(small, 's', 70 << 10);
    }
    // The bytes leave the heap at once, for a mapping bigger than the spare.
    TStringList big;
    const std::string line(300 << 10, 'b');
    big.AppendLine(line);
    big.AppendLine(line);
    EXPECT_EQ(big.LineAt(0), line);
    EXPECT_EQ(big.LineAt(1), line);
}

// The process's memory in use, or its address space, from /proc in KiB.
long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

TEST(SpareMapping, AMappingAbove64MiBGoesBackToTheSystem) {
    long before = 0;
    {
        TStringList big;
        Fill(big, 'g', 100 << 20);
        before = StatusKiB("VmRSS:");
    }
    // Kept as a spare, its 100 MiB would still count as the program's.
    EXPECT_LT(StatusKiB("VmRSS:"), before - (90 << 10));
}

// A list whose line ends cannot grow any more: the line that did not fit
// leaves no trace. In a child process, under an address-space limit.
TEST(SpareMapping, AnAppendThatRunsOutOfMemoryLeavesTheListAsItWas) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const auto limit = static_cast<rlim_t>(StatusKiB("VmSize:") + (256 << 10)) * 1024;
        const rlimit space{limit, limit};
        ::setrlimit(RLIMIT_AS, &space);
        TStringList list;
        try {
            // One byte of text to eight of line ends: the ends run out first.
            for (;;) list.AppendLine("x");
        } catch (const std::bad_alloc&) {
        }
        list.AppendToLastLine("!");
        ::_exit(list.LineAt(list.LineCount() - 1) == "x!" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the last line took the bytes of the line that failed";
}

}  // namespace
