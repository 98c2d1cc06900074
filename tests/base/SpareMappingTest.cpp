// A big line block gives its mapping back for the next big block to reuse.
// Whatever a block takes over must hold exactly what was written into it,
// and a spare too small for it must be passed over.
#include <gtest/gtest.h>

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

}  // namespace
