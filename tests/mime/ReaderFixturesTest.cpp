// Every case in tests/data/reader is a message (<case>.eml, plain text, or
// <case>.raw, already in the stored form of a fetched message) with the
// dump of what the reader makes of it beside it (<case>.json). A new case,
// or a minimised fuzz find, is those two files.
//
// RQ_UPDATE_READER_FIXTURES=1 writes the dumps instead of comparing them:
// for a new case only, whose dump is then read and checked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "MessageDump.h"
#include "ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

const fs::path FixtureDir = fs::path(RQ_TEST_DATA_DIR) / "reader";

std::vector<std::string> FixtureCases() {
    std::vector<std::string> cases;
    for (const auto& entry : fs::directory_iterator(FixtureDir)) {
        const auto ext = entry.path().extension();
        if (ext == ".eml" || ext == ".raw") cases.push_back(entry.path().filename().string());
    }
    std::sort(cases.begin(), cases.end());
    return cases;
}

class ReaderFixture : public ::testing::TestWithParam<std::string> {
private:
    // Dates are dumped as local time: the expected dumps are in UTC.
    TScopedEnv FZone{"TZ", "UTC"};
};

TEST_P(ReaderFixture, ReadsAsTheExpectedDumpSays) {
    const fs::path input = FixtureDir / GetParam();
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(input.string(), bytes));
    const std::string dump = ParseAndDump(input.extension() == ".eml" ? EmlToRawMessage(bytes) : bytes);
    const fs::path expectedPath = fs::path(input).replace_extension(".json");
    if (std::getenv("RQ_UPDATE_READER_FIXTURES") != nullptr) {
        std::ofstream(expectedPath, std::ios::binary) << dump;
        GTEST_SKIP() << "wrote " << expectedPath;
    }
    std::string expected;
    ASSERT_TRUE(ReadWholeFile(expectedPath.string(), expected)) << "no expected dump " << expectedPath;
    EXPECT_EQ(dump, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderFixture, ::testing::ValuesIn(FixtureCases()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = fs::path(info.param).stem().string();
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

}  // namespace
