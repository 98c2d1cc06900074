/*
 * Checks that paths recorded as owned temp files are deleted when the process calls exit(), and
 * that removal by hand drops the record. Exit cleanup can only be seen from outside, so each case
 * runs its body in a child through ExitCodeOfChild and then inspects a TScopedTempFolder from the
 * parent. The checks rely on NewTempFileName creating its files inside that folder, since
 * leftovers are counted by listing it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "ScopedTempFolder.h"
#include "base/FileUtils.h"
#include "base/OwnedTempFiles.h"

namespace {

// A failing stat, for a missing file or any other reason, reads as absent.
bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// exit() removes what is still recorded, and only that: a file never
// recorded, and one removed and made again under its name, stay.
TEST(OwnedTempFiles, ExitRemovesTheFilesStillRecordedAndNothingElse) {
    const TScopedTempFolder folder;
    const std::string kept = NewTempFileName();
    const std::string again = NewTempFileName();
    // Exit code 3 proves the child reached exit(); the early return 1 marks a removal that left
    // the file behind.
    EXPECT_EQ(ExitCodeOfChild([&]() -> int {
                  for (int i = 0; i < 3; ++i) RecordOwnedTempFile(NewTempFileName());
                  RecordOwnedTempFile(again);
                  // Recorded twice but removed once: the single removal must clear the record, or
                  // exit would delete the file made again below.
                  RecordOwnedTempFile(again);
                  RemoveOwnedTempFile(again);
                  if (FileExists(again)) return 1;
                  // The file is created anew under the same name, so only a leftover record could
                  // make exit delete it.
                  std::ofstream(again) << "made again";
                  std::exit(3);
              }),
              3);
    std::vector<std::string> left = folder.Files();
    std::sort(left.begin(), left.end());
    // Files() gives bare names, so the folder path and one separator are cut off each full path.
    std::vector<std::string> expected{kept.substr(folder.Path().size() + 1), again.substr(folder.Path().size() + 1)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

// A forked child that calls exit() leaves its parent's files alone.
TEST(OwnedTempFiles, AChildsExitLeavesItsParentsFiles) {
    const TScopedTempFolder folder;
    const std::string parents = NewTempFileName();
    // Recorded before the fork, so the child inherits the record; its exit must still not delete
    // the parent's file.
    RecordOwnedTempFile(parents);
    EXPECT_EQ(ExitCodeOfChild([]() -> int {
                  RecordOwnedTempFile(NewTempFileName());
                  std::exit(0);
              }),
              0);
    // One file left: the parent's. The child's own recorded file went at the child's exit.
    EXPECT_EQ(folder.Files().size(), 1u);
    EXPECT_TRUE(FileExists(parents));
    RemoveOwnedTempFile(parents);
    EXPECT_FALSE(FileExists(parents));
}

TEST(OwnedTempFiles, RemovingAPathNeverRecordedLeavesItAlone) {
    const TScopedTempFolder folder;
    const std::string path = NewTempFileName();
    RemoveOwnedTempFile(path);
    EXPECT_TRUE(FileExists(path));
}

// Threads record and remove side by side; what is left at exit goes.
TEST(OwnedTempFiles, ThreadsRecordAndRemoveSideBySide) {
    const TScopedTempFolder folder;
    EXPECT_EQ(ExitCodeOfChild([]() -> int {
                  std::vector<std::thread> threads;
                  // 4 threads each make 100 files and remove the 50 with even i at once; the other
                  // 200 are left for exit.
                  for (int t = 0; t < 4; ++t)
                      threads.emplace_back([] {
                          for (int i = 0; i < 100; ++i) {
                              const std::string path = NewTempFileName();
                              RecordOwnedTempFile(path);
                              if (i % 2 == 0) RemoveOwnedTempFile(path);
                          }
                      });
                  for (std::thread& thread : threads) thread.join();
                  std::exit(0);
              }),
              0);
    // An empty folder means every one of the 400 files went, by hand or at exit.
    EXPECT_TRUE(folder.Files().empty());
}

}  // namespace
