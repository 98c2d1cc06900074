// Every message of the shared corpus goes through rq-dump in a process of
// its own, so that a crash, a hang or a sanitizer report shows as that
// message's failure. A failure the reader's rules call for is fine; it must
// be one of the reader's own exceptions.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "MessageDump.h"
#include "ScopedTempFolder.h"
#include "Sha256.h"
#include "base/Exceptions.h"
#include "base/StrUtils.h"
#include "base/ViewStream.h"
#include "mime/IdMessage.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CorpusMessages() {
    std::vector<fs::path> files;
    std::error_code ec;
    // The error-code overload makes a missing or unreadable directory end the loop instead of
    // throwing, so the list comes back empty and both tests skip.
    for (const auto& entry : fs::directory_iterator(RQ_CORPUS_DIR, ec))
        if (entry.path().extension() == ".eml") files.push_back(entry.path());
    // Sorting gives a fixed order, so failures always show up in the same sequence.
    std::sort(files.begin(), files.end());
    return files;
}

// Runs rq-dump on the file; returns its exit status and what it printed.
int RunDump(const fs::path& file, std::string& output) {
    // The `timeout 60` wrapper turns a hang into a non-zero exit status, and `2>&1` merges stderr
    // into the captured text so that sanitizer reports appear in the failure message.
    const std::string command = "timeout 60 '" RQ_DUMP_TOOL "' --eml '" + file.string() + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    std::array<char, 65536> chunk;
    // Reads in 64 KiB chunks until fread returns 0, which happens at end of output or on a read
    // error.
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) output.append(chunk.data(), n);
    // pclose returns the wait status, so the caller must read it with WIFEXITED and WEXITSTATUS.
    return ::pclose(pipe);
}

// Returns the value that follows the first `"ErrorClass": "` in the dump, or an empty string if
// the key is absent. For example, `"ErrorClass": "EConvertError"` gives EConvertError. If no
// closing quote follows, find gives npos and substr takes the rest of the output.
std::string ErrorClassOf(const std::string& dump) {
    const std::string key = "\"ErrorClass\": \"";
    const auto at = dump.find(key);
    if (at == std::string::npos) return {};
    const auto from = at + key.size();
    return dump.substr(from, dump.find('"', from) - from);
}

TEST(Corpus, EveryMessageIsReadWithoutCrashHangOrSanitizerReport) {
    const auto files = CorpusMessages();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << RQ_CORPUS_DIR;
    // These are the exception classes the reader may raise on a message its rules reject. Any
    // other class, such as a standard library exception, fails the test.
    const std::set<std::string> ruleErrors = {"EIdException", "EIdReadTimeout", "EIdReadLnMaxLineLengthExceeded",
                                              "EIdEmailParseError", "EConvertError"};
    for (const auto& file : files) {
        std::string output;
        const int status = RunDump(file, output);
        // The assertion stops at the first crashed or killed run and shows the first 4000
        // characters of its output.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file.filename() << " status " << status << "\n"
                                                                   << output.substr(0, 4000);
        // rfind with position 0 only checks whether the output starts with '{', which shows the
        // dump was written at all.
        EXPECT_EQ(output.rfind("{", 0), 0u) << file.filename() << ": " << output.substr(0, 400);
        const std::string error = ErrorClassOf(output);
        EXPECT_TRUE(error.empty() || ruleErrors.count(error)) << file.filename() << " raised " << error;
    }
}

// file name -> the digests of its base64 attachments as an independent,
// standard reader decodes them (tests/data/corpus-base64-attachments.tsv).
std::map<std::string, std::set<std::string>> StandardDigests() {
    std::map<std::string, std::set<std::string>> digests;
    std::string table;
    ReadWholeFile(std::string(RQ_TEST_DATA_DIR) + "/corpus-base64-attachments.tsv", table);
    std::istringstream lines(table);
    // Blank lines and lines starting with '#' are skipped. A file may have several rows, and its
    // digests gather into one set.
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string file, digest;
        std::getline(fields, file, '\t');
        std::getline(fields, digest, '\t');
        digests[file].insert(digest);
    }
    return digests;
}

TEST(Corpus, Base64AttachmentsDecodeAsAStandardReaderDecodesThem) {
    const auto files = CorpusMessages();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << RQ_CORPUS_DIR;
    const auto standard = StandardDigests();
    // An empty table would make every comparison below fail, so this assertion names the real
    // cause first.
    ASSERT_FALSE(standard.empty());
    TScopedTempFolder temp;
    int compared = 0;
    for (const auto& file : files) {
        std::string eml;
        ASSERT_TRUE(ReadWholeFile(file.string(), eml));
        const std::string raw = EmlToRawMessage(eml);
        TIdMessage message;
        TViewStream stream(raw);
        try {
            message.ParseFromStream(stream, false);
        } catch (const Exception&) {
            continue;  // what the rules reject is the other test's business
        }
        // The lookup is checked only when a base64 attachment turns up, so a message without one
        // needs no row in the table.
        const auto known = standard.find(file.filename().string());
        for (const auto& part : message.Parts) {
            const auto* attachment = dynamic_cast<const TIdAttachment*>(part.get());
            // The transfer encoding is compared in upper case, so "base64" in any letter case
            // counts.
            if (attachment == nullptr || AsciiUpperCase(attachment->ContentTransfer()) != "BASE64") continue;
            std::string digest;
            std::uint64_t size = 0;
            // Hashes the attachment's stored file rather than data in memory.
            ASSERT_TRUE(Sha256OfFile(attachment->StoredPath, digest, size));
            ASSERT_NE(known, standard.end()) << file.filename() << ": no standard decoding listed";
            // The digest only has to match one of the digests listed for that file.
            EXPECT_TRUE(known->second.count(digest)) << file.filename() << ": " << attachment->FileName;
            ++compared;
        }
    }
    // Requiring more than 10 comparisons keeps the test from passing when almost no attachment was
    // checked.
    EXPECT_GT(compared, 10);
}

}  // namespace
