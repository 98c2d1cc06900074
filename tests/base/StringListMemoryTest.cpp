// What a big string list costs the process: its memory goes back to the
// system when it is freed, and an edit or a copy that runs out of memory
// leaves the list as it was. Memory runs out in a child process under an
// address-space limit.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ProcStatus.h"
#include "base/GrowingBytes.h"
#include "base/Strings.h"

namespace {

constexpr std::size_t KiB = std::size_t{1} << 10;
constexpr std::size_t MiB = std::size_t{1} << 20;

// Lines of one letter, bytes of them in all: well past the size at which
// both blocks of the list leave the heap for a mapping.
void Fill(TStrings& list, char letter, std::size_t bytes) {
    const std::string line(100, letter);
    for (std::size_t written = 0; written < bytes; written += line.size()) list.AppendLine(line);
}

long ResidentKiB() { return ProcFieldKiB("/proc/self/status", "VmRSS:"); }
// Pages given back with MADV_FREE, still the process's until the system needs them.
long LazyFreeKiB() { return ProcFieldKiB("/proc/self/smaps_rollup", "LazyFree:"); }

// From now on the process's address space may grow by headroom bytes at most.
void LimitAddressSpace(std::size_t headroom) {
    const auto limit = static_cast<rlim_t>(ProcFieldKiB("/proc/self/status", "VmSize:")) * 1024 + headroom;
    const rlimit space{limit, limit};
    ::setrlimit(RLIMIT_AS, &space);
}

TEST(StringListMemory, AFreedBigListNoLongerCountsAsTheProgramsMemory) {
    for (const std::size_t bytes : {50 * MiB, 100 * MiB}) {
        const long residentBefore = ResidentKiB();
        const long lazyBefore = LazyFreeKiB();
        long residentFull = 0;
        {
            TStringList list;
            Fill(list, 'g', bytes);
            residentFull = ResidentKiB();
        }
        const auto kib = static_cast<long>(bytes / 1024);
        ASSERT_GT(residentFull, residentBefore + kib * 9 / 10) << bytes << " bytes of lines were never resident";
        // What the heap keeps of the list's first few blocks (and, under the
        // address checker, of its own books) is well below a quarter of the
        // list; a mapping kept for reuse would be all of it.
        EXPECT_LT(ResidentKiB(), residentBefore + kib / 4) << "after a list of " << bytes << " bytes";
        if (lazyBefore >= 0) {
            EXPECT_LE(LazyFreeKiB(), lazyBefore) << "after a list of " << bytes << " bytes";
        }
    }
}

// Line index of a list, told apart from its neighbours by its digits and
// its length, so that bytes put back one place off show.
std::string NumberedLine(std::size_t index) {
    return std::to_string(index) + std::string(index % 61 + 40, static_cast<char>('a' + index % 26));
}

// Appends numbered lines, going on from the list's last one, of about
// bytes in all.
void FillNumbered(TStrings& list, std::size_t bytes) {
    for (std::size_t written = 0; written < bytes;) {
        const std::string line = NumberedLine(static_cast<std::size_t>(list.LineCount()));
        list.AppendLine(line);
        written += line.size();
    }
}

// The index of the first line that is not its numbered line, or -1.
int FirstWrongLine(const TStrings& list) {
    for (int k = 0; k < list.LineCount(); ++k)
        if (list.LineAt(k) != NumberedLine(static_cast<std::size_t>(k))) return k;
    return -1;
}

// Sizes around where the text block leaves the heap, fills a huge page,
// just passes one or two, and fills most of the last one it has.
TEST(StringListMemory, AListShrunkToFitKeepsItsLinesAndGrowsOn) {
    for (const std::size_t bytes :
         {std::size_t{1000}, 100 * KiB, 2 * MiB, 2 * MiB + 200 * KiB, 4 * MiB + 10 * KiB, 15 * MiB + 600 * KiB}) {
        TStringList list;
        FillNumbered(list, bytes);
        list.ShrinkToFit();
        ASSERT_EQ(FirstWrongLine(list), -1) << "after shrinking a list of " << bytes << " bytes";
        list.ShrinkToFit();
        FillNumbered(list, 3 * MiB);
        EXPECT_EQ(FirstWrongLine(list), -1) << "after growing a shrunk list of " << bytes << " bytes";
    }
}

// What is resident of the mappings that hold the lists' text: the lists
// alone, whatever else the process (or the address checker) keeps.
long ResidentKiBOfTexts(const std::vector<TStringList>& lists) {
    std::ifstream smaps("/proc/self/smaps");
    long kib = 0;
    bool holdsText = false;
    for (std::string line; std::getline(smaps, line);) {
        // A mapping's first line, "low-high perms ...", then its fields.
        std::uintptr_t low = 0, high = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &low, &high) == 2) {
            holdsText = std::any_of(lists.begin(), lists.end(), [low, high](const TStringList& list) {
                const auto text = reinterpret_cast<std::uintptr_t>(list.LineAt(0).data());
                return text >= low && text < high;
            });
        } else if (holdsText && line.rfind("Rss:", 0) == 0) {
            kib += std::stol(line.substr(4));
        }
    }
    return kib;
}

// Lists a little past one huge page each, as the text parts of a message:
// shrunk, each keeps about its bytes. Unshrunk, where the system hands out
// huge pages, each would keep most of a second huge page resident.
TEST(StringListMemory, ListsShrunkToFitKeepNoHugePageTheyBarelyFill) {
    constexpr std::size_t Lists = 8;
    constexpr std::size_t Bytes = 2 * MiB + 200 * KiB;
    std::vector<TStringList> lists(Lists);
    for (auto& list : lists) {
        FillNumbered(list, Bytes);
        list.ShrinkToFit();
    }
    const auto textKiB = static_cast<long>(Lists * Bytes / KiB);
    // A tenth over the text is its pages rounded up; a second huge page per
    // list would be 80%.
    EXPECT_LT(ResidentKiBOfTexts(lists), textKiB + textKiB / 10);
    EXPECT_EQ(FirstWrongLine(lists.back()), -1);
}

// A list whose line ends cannot grow any more: the line that did not fit
// leaves no trace.
TEST(StringListMemory, AnAppendThatRunsOutOfMemoryLeavesTheListAsItWas) {
    const int code = ExitCodeOfChild([] {
        LimitAddressSpace(64 * MiB);
        TStringList list;
        try {
            // One byte of text to eight of line ends: the ends run out first.
            for (;;) list.AppendLine("x");
        } catch (const std::bad_alloc&) {
        }
        list.AppendToLastLine("!");
        return list.LineAt(list.LineCount() - 1) == "x!" ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "the last line took the bytes of the line that failed";
}

// A big list copied over one of two short lines, with room for neither the
// copy's text (two lines of 24 MB) nor its line ends (four million lines of
// one byte, 32 MB of ends): each copy fails and the two lines stay.
TEST(StringListMemory, ACopyThatRunsOutOfMemoryLeavesTheListAsItWas) {
    struct Case {
        const char* title;
        std::size_t lineBytes;
        std::size_t lineCount;
    };
    const Case cases[] = {
        {"a text too big", 24 * MiB, 2},
        {"line ends too many", 1, 4'000'000},
    };
    using Copy = void (*)(TStrings & target, const TStrings& source);
    const Copy copies[] = {
        [](TStrings& target, const TStrings& source) { target = source; },
        [](TStrings& target, const TStrings& source) { target.CopyFrom(source); },
    };
    for (const auto& c : cases) {
        // 0 when every copy failed and left the list as it was; else the
        // first copy that did not (1: assignment, 2: CopyFrom) times ten plus
        // what happened (1: no failure, 2: the line count changed, 3: the lines).
        const int code = ExitCodeOfChild([&c, &copies] {
            TStringList source;
            {
                const std::string line(c.lineBytes, 's');
                for (std::size_t k = 0; k < c.lineCount; ++k) source.AppendLine(line);
            }
            TStringList target;
            target.AppendLine("first");
            target.AppendLine("second");
            LimitAddressSpace(16 * MiB);
            for (std::size_t k = 0; k < std::size(copies); ++k) {
                const int which = 10 * static_cast<int>(k + 1);
                try {
                    copies[k](target, source);
                    return which + 1;
                } catch (const std::bad_alloc&) {
                }
                if (target.LineCount() != 2) return which + 2;
                if (target.LineAt(0) != "first" || target.LineAt(1) != "second") return which + 3;
            }
            return 0;
        });
        EXPECT_EQ(code, 0) << c.title;
    }
}

// The two blocks under a list, each copied on its own over a small one: a
// copy that fails leaves the block it was to replace as it was.
TEST(StringListMemory, ABlockCopyThatRunsOutOfMemoryLeavesTheBlockAsItWas) {
    const int code = ExitCodeOfChild([] {
        TGrowingBytes source;
        source.Append(std::string(24 * MiB, 's'));
        TGrowingArray<std::size_t> sourceEnds;
        for (std::size_t k = 0; k < 3 * MiB; ++k) sourceEnds.PushBack(k);
        TGrowingBytes target;
        target.Append("old bytes");
        TGrowingArray<std::size_t> targetEnds;
        targetEnds.PushBack(7);
        LimitAddressSpace(16 * MiB);
        try {
            target = source;
            return 1;
        } catch (const std::bad_alloc&) {
        }
        try {
            targetEnds = sourceEnds;
            return 2;
        } catch (const std::bad_alloc&) {
        }
        if (target.View() != "old bytes") return 3;
        return targetEnds.Size() == 1 && targetEnds[0] == 7 ? 0 : 4;
    });
    EXPECT_EQ(code, 0) << "1, 2: a copy did not fail; 3: the bytes changed; 4: the array changed";
}

}  // namespace
