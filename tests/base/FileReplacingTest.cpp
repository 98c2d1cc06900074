#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "base/Exceptions.h"
#include "base/FileUtils.h"
#include "base/Streams.h"
#include "base/Strings.h"

namespace {

namespace fs = std::filesystem;

const std::string OldContent = "what the user had";

// Saves as a user who owns nothing here: root would be allowed to write any
// file, so the refusal a user meets is only seen after giving that up.
class TScopedNobody {
public:
    TScopedNobody() : FDropped(::geteuid() == 0 && ::seteuid(65534) == 0) {}
    ~TScopedNobody() {
        if (FDropped && ::seteuid(0) != 0) std::abort();
    }
    TScopedNobody(const TScopedNobody&) = delete;
    TScopedNobody& operator=(const TScopedNobody&) = delete;

private:
    bool FDropped;
};

// A character device in the folder (the null or the full device): made
// there when the system allows it, else the system's own node.
std::string DeviceNode(const fs::path& folder, const char* name, unsigned minor) {
    const std::string path = (folder / name).string();
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return path;
    return std::string("/dev/") + name;
}

std::string CreateError(const std::string& path, const std::string& reason) {
    return "EFCreateError: Datei \"" + path + "\" kann nicht erstellt werden. " + reason;
}

std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

fs::perms PermissionsOf(const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; }

void WriteOld(const fs::path& path, fs::perms permissions = fs::perms::owner_read | fs::perms::owner_write) {
    std::ofstream(path, std::ios::binary) << OldContent;
    fs::permissions(path, permissions);
}

class FileReplacing : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = fs::temp_directory_path() / ("rq-replacing-" + std::to_string(::getpid()));
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }
    fs::path FDir;
};

// One save target: how its folder is laid out, what the save writes, and
// what must be on disk afterwards. Each case has a folder of its own.
struct SaveCase {
    const char* Name;
    // Lays out the folder; gives the path the user chose.
    std::function<std::string(const fs::path& folder)> Prepare;
    // "class: text" of the error the save raises; "" when it succeeds.
    std::function<std::string(const std::string& path)> Error;
    // What stays on disk, beside the folder's names (checked for every case).
    std::function<void(const fs::path& folder, const std::string& path)> Check;
    // The new file the save adds to the folder, if any.
    const char* Adds = nullptr;
    // Writes 1 MiB against a 64 KiB limit, as on a full disk.
    bool FullDisk = false;
    bool AsNobody = false;
};

std::string NoError(const std::string&) { return {}; }
std::string WriteFailed(const std::string&) { return "EWriteError: Stream-Schreibfehler"; }

const SaveCase SaveCases[] = {
    {"new file", [](const fs::path& folder) { return (folder / "new.txt").string(); }, NoError,
     [](const fs::path& folder, const std::string&) {
         EXPECT_EQ(FileBytes((folder / "new.txt").string()), "new");
         const mode_t mask = ::umask(0);
         ::umask(mask);
         EXPECT_EQ(PermissionsOf(folder / "new.txt"), static_cast<fs::perms>(0666 & ~mask));
     },
     "new.txt"},
    {"existing file",
     [](const fs::path& folder) {
         WriteOld(folder / "old.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         return (folder / "old.txt").string();
     },
     NoError,
     [](const fs::path&, const std::string& path) {
         EXPECT_EQ(FileBytes(path), "new");
         EXPECT_EQ(PermissionsOf(path), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
     }},
    {"existing file on a full disk",
     [](const fs::path& folder) {
         WriteOld(folder / "old.txt");
         return (folder / "old.txt").string();
     },
     WriteFailed, [](const fs::path&, const std::string& path) { EXPECT_EQ(FileBytes(path), OldContent); }, nullptr,
     true},
    {"read-only file",
     [](const fs::path& folder) {
         // The folder is open to all: only the file itself may refuse.
         fs::permissions(folder, fs::perms::all);
         WriteOld(folder / "old.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return (folder / "old.txt").string();
     },
     [](const std::string& path) { return CreateError(path, "Permission denied"); },
     [](const fs::path&, const std::string& path) {
         EXPECT_EQ(FileBytes(path), OldContent);
         EXPECT_EQ(PermissionsOf(path), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     nullptr, false, true},
    {"link to a file",
     [](const fs::path& folder) {
         WriteOld(folder / "old.txt");
         fs::create_symlink("old.txt", folder / "link");
         return (folder / "link").string();
     },
     NoError,
     [](const fs::path& folder, const std::string& path) {
         EXPECT_TRUE(fs::is_symlink(path));
         EXPECT_EQ(fs::read_symlink(path), "old.txt");
         EXPECT_EQ(FileBytes((folder / "old.txt").string()), "new");
     }},
    {"link to a file on a full disk",
     [](const fs::path& folder) {
         WriteOld(folder / "old.txt");
         fs::create_symlink(folder / "old.txt", folder / "link");
         return (folder / "link").string();
     },
     WriteFailed,
     [](const fs::path& folder, const std::string& path) {
         EXPECT_TRUE(fs::is_symlink(path));
         EXPECT_EQ(FileBytes((folder / "old.txt").string()), OldContent);
     },
     nullptr, true},
    {"link to a file not yet there",
     [](const fs::path& folder) {
         fs::create_symlink("made.txt", folder / "link");
         return (folder / "link").string();
     },
     NoError,
     [](const fs::path& folder, const std::string& path) {
         EXPECT_TRUE(fs::is_symlink(path));
         EXPECT_EQ(FileBytes((folder / "made.txt").string()), "new");
     },
     "made.txt"},
    {"null device", [](const fs::path& folder) { return DeviceNode(folder, "null", 3); }, NoError,
     [](const fs::path&, const std::string& path) { EXPECT_TRUE(fs::is_character_file(path)); }},
    {"device that is full", [](const fs::path& folder) { return DeviceNode(folder, "full", 7); }, WriteFailed,
     [](const fs::path&, const std::string& path) { EXPECT_TRUE(fs::is_character_file(path)); }},
    {"pipe nobody reads",
     [](const fs::path& folder) {
         const std::string path = (folder / "pipe").string();
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
     },
     [](const std::string& path) { return CreateError(path, "No such device or address"); },
     [](const fs::path&, const std::string& path) { EXPECT_TRUE(fs::is_fifo(path)); }},
    {"folder",
     [](const fs::path& folder) {
         fs::create_directory(folder / "sub");
         return (folder / "sub").string();
     },
     [](const std::string& path) { return CreateError(path, "Is a directory"); },
     [](const fs::path&, const std::string& path) {
         EXPECT_TRUE(fs::is_directory(path));
         EXPECT_TRUE(fs::is_empty(path));
     }},
    {"missing folder", [](const fs::path& folder) { return (folder / "no" / "log.txt").string(); },
     [](const std::string& path) { return CreateError(path, "No such file or directory"); },
     [](const fs::path&, const std::string&) {}},
};

void WriteNew(TStream& file, bool fullDisk) {
    if (!fullDisk) return file.WriteBytes("new");
    const TFileSizeLimit limit(64 * 1024);
    file.WriteBytes(std::string(1 << 20, 'x'));
    static_cast<TFileStream&>(file).Flush();
}

std::string SaveError(const std::string& path, const SaveCase& c) {
    const std::optional<TScopedNobody> nobody = c.AsNobody ? std::make_optional<TScopedNobody>() : std::nullopt;
    try {
        WriteFileReplacing(path, [&c](TStream& file) { WriteNew(file, c.FullDisk); });
    } catch (const Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
    return {};
}

TEST_F(FileReplacing, EachTargetKeepsWhatTheUserHadWhenTheSaveFails) {
    int index = 0;
    for (const SaveCase& c : SaveCases) {
        SCOPED_TRACE(c.Name);
        const fs::path folder = FDir / std::to_string(index++);
        fs::create_directory(folder);
        const std::string path = c.Prepare(folder);
        std::set<std::string> expected = Entries(folder);
        if (c.Adds != nullptr) expected.insert(c.Adds);

        EXPECT_EQ(SaveError(path, c), c.Error(path));

        c.Check(folder, path);
        EXPECT_EQ(Entries(folder), expected) << "no hidden file may stay behind";
    }
}

// A pipe that is read gets the bytes as they are, and stays a pipe.
TEST_F(FileReplacing, APipeWithAReaderGetsTheBytes) {
    const std::string path = (FDir / "pipe").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    WriteFileReplacing(path, [](TStream& file) { file.WriteBytes("through the pipe"); });
    char received[64] = {};
    const auto n = ::read(reader, received, sizeof received);
    ::close(reader);
    EXPECT_EQ(std::string(received, n > 0 ? static_cast<std::size_t>(n) : 0), "through the pipe");
    EXPECT_TRUE(fs::is_fifo(path));
}

// A reader that goes away while the save writes fails the save; the program
// goes on.
TEST_F(FileReplacing, APipeWhoseReaderLeavesFailsTheSave) {
    const std::string path = (FDir / "pipe").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_THROW(WriteFileReplacing(path,
                                    [reader](TStream& file) {
                                        ::close(reader);
                                        file.WriteBytes("nobody reads this");
                                    }),
                 EWriteError);
    EXPECT_TRUE(fs::is_fifo(path));
}

// The string list and the memory stream replace a file the same way.
TEST_F(FileReplacing, ListAndMemoryStreamKeepTheOldFileOnAFullDisk) {
    const std::string path = (FDir / "old.txt").string();
    const std::string big(1 << 20, 'x');
    struct Case {
        const char* Name;
        std::function<void()> Save;
        std::string Saved;
    };
    const Case cases[] = {
        {"string list",
         [&] {
             TStringList list;
             list.AppendLine(big);
             list.WriteToFile(path);
         },
         big + "\r\n"},
        {"memory stream", [&] { TMemoryStream(big).SaveToFile(path); }, big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteOld(path);
        {
            const TFileSizeLimit fullDisk(64 * 1024);
            EXPECT_THROW(c.Save(), EWriteError);
        }
        EXPECT_EQ(FileBytes(path), OldContent);
        EXPECT_EQ(Entries(FDir), std::set<std::string>{"old.txt"});
        c.Save();
        EXPECT_TRUE(FileBytes(path) == c.Saved);
    }
}

}  // namespace
