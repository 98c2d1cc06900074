/*
 * Exercises the byte streams, both in memory and on file, for exact reads, overwrites, seeks,
 * sizing, copying, loading and saving. It also covers temp file naming and saving over a file
 * through WriteFileReplacing. The file cases use the TempDir fixture, which gives each test its
 * own folder and deletes it afterwards. Failures are checked by exception type and, through
 * Raises, by their full German message including the system error text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ExpectRaises.h"
#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "base/Exceptions.h"
#include "base/FileUtils.h"
#include "base/Streams.h"
#include "base/Strings.h"

namespace {

namespace fs = std::filesystem;

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs and different tests out of each other's
        // folders.
        FDir = fs::temp_directory_path() / ("rq-stream-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }
    std::string PathOf(const std::string& name) const { return (FDir / name).string(); }
    fs::path FDir;
};

TEST(MemoryStream, ExactReadPastTheEndRaises) {
    TMemoryStream s(std::string("abc"));
    char buf[4];
    s.ReadBuffer(buf, 2);
    EXPECT_EQ(std::string(buf, 2), "ab");
    // ReadBuffer reads all or nothing: asking for 2 with 1 byte left raises instead of returning
    // short.
    EXPECT_TRUE(Raises<EReadError>([&] { s.ReadBuffer(buf, 2); }, "Stream-Lesefehler"));
}

TEST(MemoryStream, OverwritesInTheMiddleAndExtends) {
    TMemoryStream s(std::string("abcdef"));
    s.SeekTo(4);
    // At position 4 of 6, three bytes replace "ef" and the stream grows to 7.
    s.WriteBytes("XYZ");
    EXPECT_EQ(s.Data(), "abcdXYZ");
    EXPECT_EQ(s.Position(), 7);
}

// Count 0 means the whole source from its start, wherever the source stands.
// The writer's size hint takes room; it never changes what a stream holds,
// also when the caller has sized the stream past its position already.
TEST(MemoryStream, ReservingRoomKeepsBytesSizeAndPosition) {
    for (const bool presized : {false, true}) {
        TMemoryStream stream(std::string("abcdef"));
        // At 2 the stream already reaches past its position, so the reservation must not cut it
        // back to 2 bytes.
        stream.SeekTo(presized ? 2 : 6);
        stream.ReserveForWriting(1 << 20);
        EXPECT_EQ(stream.Data(), "abcdef");
        EXPECT_EQ(stream.Position(), presized ? 2 : 6);
        stream.WriteBytes("XY");
        EXPECT_EQ(stream.Data(), presized ? "abXYef" : "abcdefXY");
    }
}

TEST(CopyBytesFrom, CountZeroCopiesTheWholeSourceFromItsStart) {
    TMemoryStream source(std::string("whole text"));
    source.SeekTo(6);
    TMemoryStream target(std::string(">"));
    target.SeekTo(1);
    // 10 is the full source length, though the source stood at 6; the source ends at its end.
    EXPECT_EQ(target.CopyBytesFrom(source, 0), 10);
    EXPECT_EQ(target.Data(), ">whole text");
    EXPECT_EQ(source.Position(), 10);

    TMemoryStream empty;
    TMemoryStream none;
    // An empty source copies nothing and does not raise.
    EXPECT_EQ(none.CopyBytesFrom(empty, 0), 0);
    EXPECT_EQ(none.Data(), "");
}

TEST(CopyBytesFrom, ACountCopiesFromTheSourcesPositionAndTooManyRaises) {
    TMemoryStream source(std::string("0123456789"));
    source.SeekTo(3);
    TMemoryStream target;
    EXPECT_EQ(target.CopyBytesFrom(source, 4), 4);
    EXPECT_EQ(target.Data(), "3456");
    EXPECT_EQ(source.Position(), 7);
    // The source stands at 7, so 4 more bytes would need position 11 of 10 and the copy raises.
    EXPECT_TRUE(Raises<EReadError>([&] { target.CopyBytesFrom(source, 4); }, "Stream-Lesefehler"));
}

TEST_F(TempDir, MemoryStreamSavesAndLoadsEveryByte) {
    std::string bytes;
    // All 256 byte values plus CRLF, so any translation of bytes or line ends would show.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    const TMemoryStream saved(bytes + "\r\n" + bytes);
    saved.SaveToFile(PathOf("saved.bin"));
    EXPECT_EQ(FileBytes(PathOf("saved.bin")), saved.Data());

    // Old, longer content and a non-zero position: loading must replace all of it and rewind to 0.
    TMemoryStream loaded(std::string("old content, longer than nothing"));
    loaded.SeekTo(5);
    loaded.LoadFromFile(PathOf("saved.bin"));
    EXPECT_EQ(loaded.Data(), saved.Data());
    EXPECT_EQ(loaded.Position(), 0);

    const std::string missing = PathOf("missing.bin");
    EXPECT_TRUE(
        Raises<EFOpenError>([&] { loaded.LoadFromFile(missing); }, "Datei " + missing +
                                                                       " kann nicht ge\xF6"
                                                                       "ffnet werden. No such file or directory"));
}

TEST_F(TempDir, FileStreamSetSizeCutsAndExtendsWithZeros) {
    TFileStream f(PathOf("sized"), fmCreate);
    f.WriteBytes("0123456789");
    // FileBytes reads the file with no Flush, so the size change must reach the file at once;
    // growing fills with zero bytes.
    f.SetSize(4);
    EXPECT_EQ(f.Size(), 4);
    EXPECT_EQ(FileBytes(PathOf("sized")), "0123");
    f.SetSize(6);
    EXPECT_EQ(FileBytes(PathOf("sized")), std::string("0123\0\0", 6));
}

TEST_F(TempDir, FileStreamSeeksFromTheEnd) {
    {
        TFileStream f(PathOf("tail"), fmCreate);
        f.WriteBytes("0123456789");
    }
    TFileStream f(PathOf("tail"), fmOpenRead);
    char first;
    // The one-byte read can fill the read buffer, yet the seek from the end must still give 7.
    f.ReadBuffer(&first, 1);
    EXPECT_EQ(f.Seek(-3, TSeekOrigin::soEnd), 7);
    char three[3];
    f.ReadBuffer(three, 3);
    EXPECT_EQ(std::string(three, 3), "789");
    // Seeking 0 from the end returns the size.
    EXPECT_EQ(f.Seek(0, TSeekOrigin::soEnd), 10);
}

// Opening for writing neither empties the file nor reads it: bytes are
// written over what is there.
TEST_F(TempDir, FileStreamOpenedForWritingOverwritesInPlace) {
    {
        TFileStream f(PathOf("w"), fmCreate);
        f.WriteBytes("0123456789");
    }
    {
        TFileStream f(PathOf("w"), fmOpenWrite);
        f.SeekTo(2);
        f.WriteBytes("ab");
        f.Seek(0, TSeekOrigin::soEnd);
        f.WriteBytes("!");
        char c;
        // Read, unlike ReadBuffer, reports 0 bytes at the end instead of raising.
        EXPECT_EQ(f.Read(&c, 1), 0u);
    }
    EXPECT_EQ(FileBytes(PathOf("w")), "01ab456789!");
}

TEST_F(TempDir, FileStreamRoundTripsBigDataAcrossItsBuffer) {
    std::string data;
    for (int i = 0; i < 300000; ++i) data += static_cast<char>(i * 7);
    {
        TFileStream out(PathOf("big"), fmCreate);
        // Mixed small and large writes cross the buffer boundary both ways.
        out.WriteBytes(std::string_view(data).substr(0, 10));
        // Parts of 10, 200000 and 99990 bytes add up to 300000.
        out.WriteBytes(std::string_view(data).substr(10, 200000));
        out.WriteBytes(std::string_view(data).substr(200010));
    }
    EXPECT_EQ(FileBytes(PathOf("big")), data);

    TFileStream in(PathOf("big"), fmOpenRead);
    EXPECT_EQ(in.Size(), static_cast<std::int64_t>(data.size()));
    std::string back(data.size(), '\0');
    in.ReadBuffer(back.data(), 5);
    // The position counts bytes handed out, not bytes read ahead into the buffer.
    EXPECT_EQ(in.Position(), 5);
    in.ReadBuffer(back.data() + 5, back.size() - 5);
    EXPECT_EQ(back, data);
    char extra;
    // One byte past the end raises.
    EXPECT_THROW(in.ReadBuffer(&extra, 1), EReadError);
}

TEST_F(TempDir, FileStreamSeekAfterReadAheadWritesAtTheLogicalPosition) {
    {
        TFileStream f(PathOf("rw"), fmCreate);
        f.WriteBytes("0123456789");
    }
    TFileStream f(PathOf("rw"), fmOpenReadWrite);
    char two[2];
    f.ReadBuffer(two, 2);
    // The buffer may hold bytes past 2, but the write must land at position 2, giving "01ab".
    f.WriteBytes("ab");
    f.Flush();
    EXPECT_EQ(FileBytes(PathOf("rw")), "01ab456789");
}

TEST_F(TempDir, OpeningAMissingFileNamesItInTheError) {
    const std::string path = PathOf("missing");
    EXPECT_TRUE(
        Raises<EFOpenError>([&] { TFileStream f(path, fmOpenRead); }, "Datei " + path +
                                                                          " kann nicht ge\xF6"
                                                                          "ffnet werden. No such file or directory"));
    // Creating in a missing folder raises the create error, not the open error.
    EXPECT_THROW(TFileStream(PathOf("no/such/dir"), fmCreate), EFCreateError);
}

TEST_F(TempDir, TempFilesAreUniquePrivateAndInTmpdir) {
    ::setenv("TMPDIR", FDir.c_str(), 1);
    const std::string a = NewTempFileName();
    const std::string b = NewTempFileName();
    ::unsetenv("TMPDIR");
    EXPECT_NE(a, b);
    EXPECT_EQ(fs::path(a).parent_path(), FDir);
    EXPECT_EQ(fs::path(a).filename().string().substr(0, 3), "rvq");
    EXPECT_EQ(fs::status(a).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::file_size(a), 0u);
}

TEST_F(TempDir, StringListWritesItsLinesToAFile) {
    TStringList list;
    list.AppendLine("one");
    list.AppendLine("\xE4");
    list.WriteToFile(PathOf("log.txt"));
    EXPECT_EQ(FileBytes(PathOf("log.txt")), "one\r\n\xE4\r\n");
}

// ---- saving over an existing file ----

std::size_t EntriesIn(const fs::path& folder) {
    // Counts entries, so a temp file left beside the target would show.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST_F(TempDir, ReplacingWritesTheNewBytesKeepsTheModeAndFollowsALink) {
    std::ofstream(PathOf("log.txt"), std::ios::binary) << "an older and longer content";
    fs::permissions(PathOf("log.txt"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(PathOf("log.txt"), PathOf("link"));

    // Writing through the link must change the file it points to, keep the link a link and keep
    // the mode; two entries means no stray file stays.
    WriteFileReplacing(PathOf("link"), [](TStream& file) { file.WriteBytes("new"); });

    EXPECT_EQ(FileBytes(PathOf("log.txt")), "new");
    EXPECT_TRUE(fs::is_symlink(PathOf("link")));
    EXPECT_EQ(fs::status(PathOf("log.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(EntriesIn(FDir), 2u);

    // A missing target is created, even when nothing is written.
    WriteFileReplacing(PathOf("fresh.txt"), [](TStream& file) { file.WriteBytes(""); });
    EXPECT_EQ(FileBytes(PathOf("fresh.txt")), "");
}

TEST_F(TempDir, AFailedSaveLeavesTheOldFileAndNoStrayFile) {
    const std::string old = "the log saved before";
    const std::string big(1 << 20, 'x');
    struct Case {
        const char* Name;
        std::function<void(TStream&)> Write;
    };
    // Two ways a save fails: the size limit makes the writes fail when flushed, and the callback
    // throws on its own. Both must reach the caller as EWriteError.
    const Case cases[] = {
        {"full disk",
         [&](TStream& file) {
             const TFileSizeLimit limit(64 * 1024);
             file.WriteBytes(big);
             // The cast relies on WriteFileReplacing passing a TFileStream; Flush makes the 1 MiB
             // write hit the 64 KiB limit here.
             static_cast<TFileStream&>(file).Flush();
         }},
        {"failure while writing",
         [&](TStream& file) {
             file.WriteBytes(big);
             throw EWriteError("failed");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::ofstream(PathOf("log.txt"), std::ios::binary) << old;
        EXPECT_THROW(WriteFileReplacing(PathOf("log.txt"), c.Write), EWriteError);
        EXPECT_EQ(FileBytes(PathOf("log.txt")), old);
        // Only the old log remains; the partly written file is gone.
        EXPECT_EQ(EntriesIn(FDir), 1u);
    }
}

// Nothing may take the place of a device, even for a user allowed to.
TEST_F(TempDir, ADeviceIsWrittenToAndStaysADevice) {
    WriteFileReplacing("/dev/null", [](TStream& file) { file.WriteBytes("dropped"); });
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(TempDir, ReplacingInAMissingFolderRaisesTheCreateError) {
    const std::string path = PathOf("no/dir/log.txt");
    // Unlike the open error, this message puts the path in double quotes.
    EXPECT_TRUE(Raises<EFCreateError>([&] { WriteFileReplacing(path, [](TStream&) {}); },
                                      "Datei \"" + path + "\" kann nicht erstellt werden. No such file or directory"));
}

}  // namespace
