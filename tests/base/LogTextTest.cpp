#include <gtest/gtest.h>

#include <string>

#include "base/LogText.h"
#include "base/Streams.h"

namespace {

// Lines of many lengths, some bigger than a storage block, so that lines
// fall at every place of the blocks; checked against a plain string.
TEST(LogText, KeepsEveryLineAndTheExactBytesAcrossBlocks) {
    TLogText log;
    std::string expected;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < 30000; ++i) {
        std::string line(i % 97 == 0 ? 0 : (i * 37) % 200, static_cast<char>('a' + i % 26));
        if (i == 12345) line.assign(3u << 20, 'B');  // longer than a block
        expected += line + "\r\n";
        log.AppendLine(line);
        lines.push_back(std::move(line));
    }
    ASSERT_EQ(log.LineCount(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(log.LineAt(i), lines[i]) << i;
    EXPECT_EQ(log.ByteCount(), expected.size());
    EXPECT_EQ(log.Bytes(), expected);
    TMemoryStream saved;
    log.WriteTo(saved);
    EXPECT_EQ(saved.Data(), expected);
}

TEST(LogText, ClearLeavesAnEmptyLogThatGrowsAgain) {
    TLogText log;
    log.AppendLine("one");
    log.Clear();
    EXPECT_EQ(log.LineCount(), 0u);
    EXPECT_EQ(log.Bytes(), "");
    EXPECT_THROW((void)log.LineAt(0), std::out_of_range);
    log.AppendLine("");
    log.AppendLine("\xE4");
    EXPECT_EQ(log.Bytes(), "\r\n\xE4\r\n");
    EXPECT_EQ(log.LineAt(0), "");
    EXPECT_EQ(log.LineAt(1), "\xE4");
}

}  // namespace
