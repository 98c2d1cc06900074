#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sched.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <vector>

#include "ChildProcess.h"
#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "base/Exceptions.h"
#include "base/FileUtils.h"
#include "base/Streams.h"
#include "base/Strings.h"

namespace {

namespace fs = std::filesystem;

const std::string OldContent = "what the user had";

// Another user than the test's own. Root may write any file and give any
// file away, so what a user meets is only seen in a child process that has
// given that up for good. These users need no account.
struct TSaver {
    uid_t User;
    gid_t Group;
    std::vector<gid_t> OtherGroups;
};

constexpr gid_t SharedGroup = 2000;
const TSaver Nobody{65534, 65534, {}};
const TSaver Owner{1001, 1001, {SharedGroup}};
const TSaver GroupMate{1002, 1002, {SharedGroup}};
const TSaver Root{0, 0, {}};

// Runs `task` as the saver in a child process and hands back what it
// returned.
std::string RunAs(const TSaver& saver, const std::function<std::string()>& task) {
    return OutputOfChild([&saver, &task] {
        const bool became = ::setgroups(saver.OtherGroups.size(), saver.OtherGroups.data()) == 0 &&
                            ::setgid(saver.Group) == 0 && ::setuid(saver.User) == 0;
        return became ? task() : std::string("could not become the saver");
    });
}

void GiveTo(const fs::path& path, uid_t user, gid_t group, mode_t mode) {
    EXPECT_EQ(::chown(path.c_str(), user, group), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// Owner, group and every mode bit of a file, as one comparable text.
std::string Identity(const std::string& path) {
    const struct stat info = StatOf(path);
    char text[64];
    std::snprintf(text, sizeof text, "%u:%u %04o", info.st_uid, info.st_gid, info.st_mode & 07777);
    return text;
}

// Gives the folder a default access list of the three plain entries: a file
// made in it has these permissions, whatever the umask.
void SetDefaultAccessList(const fs::path& folder, std::uint16_t owner, std::uint16_t group, std::uint16_t others) {
    constexpr std::uint32_t NoId = 0xFFFFFFFF;
    struct Entry {
        std::uint16_t Tag, Permissions;
        std::uint32_t Id;
    };
    struct List {
        std::uint32_t Version;
        Entry Entries[3];
    };
    const List list{2, {{0x01, owner, NoId}, {0x04, group, NoId}, {0x20, others, NoId}}};
    EXPECT_EQ(::setxattr(folder.c_str(), "system.posix_acl_default", &list, sizeof list, 0), 0) << folder;
}

std::string Attribute(const std::string& path, const char* name) {
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string() : std::string(value, static_cast<std::size_t>(n));
}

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
    // Who saves, when not the test's own user (only run as root).
    const TSaver* As = nullptr;
};

std::string NoError(const std::string&) { return {}; }

// As long as a folder entry may be: the hidden file beside it needs a
// shorter name of its own.
const std::string LongestName(255, 'n');
// A failed write names the file chosen and the reason; written in place,
// it says the file may be damaged.
std::string WriteError(const std::string& path, const std::string& reason) {
    return "EWriteError: Stream-Schreibfehler in Datei \"" + path + "\". " + reason;
}
std::string DamagedError(const std::string& path, const std::string& reason) {
    return "EWriteError: Stream-Schreibfehler in Datei \"" + path +
           "\"; die Datei ist jetzt m\xF6glicherweise besch\xE4"
           "digt. " +
           reason;
}
// The full disk is played by a file size limit, hence its reason.
std::string TooLarge(const std::string& path) { return WriteError(path, "File too large"); }
// Lays out a sticky folder open to all, as /tmp is, holding a link `name`
// of `linkOwner` to `target` (relative to the folder), and a home folder
// of the saver's (1002) with a file of theirs in it.
std::string PlantLink(const fs::path& folder, const char* name, const char* target, uid_t linkOwner) {
    GiveTo(folder, 0, 0, 01777);
    fs::create_directory(folder / "home");
    WriteOld(folder / "home" / ".bashrc");
    GiveTo(folder / "home" / ".bashrc", GroupMate.User, GroupMate.Group, 0644);
    GiveTo(folder / "home", GroupMate.User, GroupMate.Group, 0700);
    fs::create_symlink(target, folder / name);
    EXPECT_EQ(::lchown((folder / name).c_str(), linkOwner, linkOwner), 0);
    return (folder / name).string();
}
std::string Refused(const std::string& path) { return CreateError(path, "Permission denied"); }
void BashrcKept(const fs::path& folder, const std::string&) {
    EXPECT_EQ(FileBytes((folder / "home" / ".bashrc").string()), OldContent);
    EXPECT_FALSE(fs::exists(folder / "home" / ".profile"));
}
std::string DamagedTooLarge(const std::string& path) { return DamagedError(path, "File too large"); }

const SaveCase SaveCases[] = {
    {"new file", [](const fs::path& folder) { return (folder / "new.txt").string(); }, NoError,
     [](const fs::path& folder, const std::string&) {
         EXPECT_EQ(FileBytes((folder / "new.txt").string()), "new");
         const mode_t mask = ::umask(0);
         ::umask(mask);
         EXPECT_EQ(PermissionsOf(folder / "new.txt"), static_cast<fs::perms>(0666 & ~mask));
     },
     "new.txt"},
    {"new file in a folder with a default access list",
     [](const fs::path& folder) {
         SetDefaultAccessList(folder, 06, 0, 0);
         return (folder / "new.txt").string();
     },
     NoError,
     [](const fs::path& folder, const std::string&) {
         // The list, not the umask, says what a new file gets.
         EXPECT_EQ(PermissionsOf(folder / "new.txt"), fs::perms::owner_read | fs::perms::owner_write);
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
    {"existing file with the longest name",
     [](const fs::path& folder) {
         WriteOld(folder / LongestName);
         return (folder / LongestName).string();
     },
     NoError, [](const fs::path&, const std::string& path) { EXPECT_EQ(FileBytes(path), "new"); }},
    {"new file with the longest name", [](const fs::path& folder) { return (folder / LongestName).string(); }, NoError,
     [](const fs::path&, const std::string& path) { EXPECT_EQ(FileBytes(path), "new"); }, LongestName.c_str()},
    {"existing file on a full disk",
     [](const fs::path& folder) {
         WriteOld(folder / "old.txt");
         return (folder / "old.txt").string();
     },
     TooLarge, [](const fs::path&, const std::string& path) { EXPECT_EQ(FileBytes(path), OldContent); }, nullptr, true},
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
     nullptr, false, &Nobody},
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
     TooLarge,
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
    {"device that is full", [](const fs::path& folder) { return DeviceNode(folder, "full", 7); },
     [](const std::string& path) { return WriteError(path, "No space left on device"); },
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
    // What a rename would lose, or may not do: the old file is written in
    // place and keeps all it had.
    {"group-shared file saved by another member of the group",
     [](const fs::path& folder) {
         GiveTo(folder, 1001, SharedGroup, 0775);
         WriteOld(folder / "shared.txt");
         GiveTo(folder / "shared.txt", 1001, SharedGroup, 0660);
         return (folder / "shared.txt").string();
     },
     NoError,
     [](const fs::path&, const std::string& path) {
         EXPECT_EQ(FileBytes(path), "new");
         EXPECT_EQ(Identity(path), "1001:2000 0660");
     },
     nullptr, false, &GroupMate},
    {"file with a second name",
     [](const fs::path& folder) {
         GiveTo(folder, 1001, 1001, 0755);
         WriteOld(folder / "old.txt");
         GiveTo(folder / "old.txt", 1001, 1001, 0640);
         fs::create_hard_link(folder / "old.txt", folder / "other name");
         return (folder / "old.txt").string();
     },
     NoError,
     [](const fs::path& folder, const std::string& path) {
         EXPECT_EQ(FileBytes(path), "new");
         EXPECT_EQ(FileBytes((folder / "other name").string()), "new");
         EXPECT_EQ(StatOf(path).st_nlink, 2u);
         EXPECT_EQ(Identity(path), "1001:1001 0640");
     },
     nullptr, false, &Owner},
    {"set-id bits",
     [](const fs::path& folder) {
         GiveTo(folder, 1001, 1001, 0755);
         WriteOld(folder / "tool");
         GiveTo(folder / "tool", 1001, SharedGroup, 06750);
         return (folder / "tool").string();
     },
     NoError,
     [](const fs::path&, const std::string& path) {
         EXPECT_EQ(FileBytes(path), "new");
         EXPECT_EQ(Identity(path), "1001:2000 6750");
     },
     nullptr, false, &Owner},
    {"extended attribute",
     [](const fs::path& folder) {
         GiveTo(folder, 1001, 1001, 0755);
         WriteOld(folder / "noted.txt");
         GiveTo(folder / "noted.txt", 1001, 1001, 0600);
         EXPECT_EQ(::setxattr((folder / "noted.txt").c_str(), "user.note", "kept", 4, 0), 0);
         return (folder / "noted.txt").string();
     },
     NoError,
     [](const fs::path&, const std::string& path) {
         EXPECT_EQ(FileBytes(path), "new");
         EXPECT_EQ(Attribute(path, "user.note"), "kept");
         EXPECT_EQ(Identity(path), "1001:1001 0600");
     },
     nullptr, false, &Owner},
    {"writable file in a folder the user may not write",
     [](const fs::path& folder) {
         WriteOld(folder / "old.txt");
         GiveTo(folder / "old.txt", 1001, 1001, 0644);
         return (folder / "old.txt").string();
     },
     NoError,
     [](const fs::path&, const std::string& path) {
         EXPECT_EQ(FileBytes(path), "new");
         EXPECT_EQ(Identity(path), "1001:1001 0644");
     },
     nullptr, false, &Owner},
    {"the same on a full disk",
     [](const fs::path& folder) {
         WriteOld(folder / "old.txt");
         GiveTo(folder / "old.txt", 1001, 1001, 0644);
         return (folder / "old.txt").string();
     },
     DamagedTooLarge, [](const fs::path&, const std::string& path) { EXPECT_EQ(Identity(path), "1001:1001 0644"); },
     nullptr, true, &Owner},
    {"another user's file in a sticky folder",
     [](const fs::path& folder) {
         GiveTo(folder, 0, 0, 01777);
         WriteOld(folder / "theirs.txt");
         GiveTo(folder / "theirs.txt", 1001, 1001, 0666);
         return (folder / "theirs.txt").string();
     },
     NoError,
     [](const fs::path&, const std::string& path) {
         EXPECT_EQ(FileBytes(path), "new");
         EXPECT_EQ(Identity(path), "1001:1001 0666");
     },
     nullptr, false, &GroupMate},
    // A link another user planted in a folder everyone may write is not
    // followed onto the saver's files, as the system would not follow it.
    {"another user's link in a sticky folder",
     [](const fs::path& folder) { return PlantLink(folder, "invoice.pdf", "home/.bashrc", Owner.User); }, Refused,
     BashrcKept, nullptr, false, &GroupMate},
    {"another user's link to a file not yet there",
     [](const fs::path& folder) { return PlantLink(folder, "invoice.pdf", "home/.profile", Owner.User); }, Refused,
     BashrcKept, nullptr, false, &GroupMate},
    {"another user's link saved through by root",
     [](const fs::path& folder) { return PlantLink(folder, "invoice.pdf", "home/.bashrc", Owner.User); }, Refused,
     BashrcKept, nullptr, false, &Root},
    {"the saver's own link in a sticky folder",
     [](const fs::path& folder) { return PlantLink(folder, "mine.pdf", "home/.bashrc", GroupMate.User); }, NoError,
     [](const fs::path& folder, const std::string& path) {
         EXPECT_TRUE(fs::is_symlink(path));
         EXPECT_EQ(FileBytes((folder / "home" / ".bashrc").string()), "new");
     },
     nullptr, false, &GroupMate},
    {"the folder owner's link in a sticky folder",
     [](const fs::path& folder) { return PlantLink(folder, "placed.pdf", "home/.bashrc", 0); }, NoError,
     [](const fs::path& folder, const std::string&) {
         EXPECT_EQ(FileBytes((folder / "home" / ".bashrc").string()), "new");
     },
     nullptr, false, &GroupMate},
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
    const auto save = [&path, &c]() -> std::string {
        try {
            WriteFileReplacing(path, [&c](TStream& file) { WriteNew(file, c.FullDisk); });
        } catch (const Exception& e) {
            return std::string(e.ClassName()) + ": " + e.Message();
        }
        return {};
    };
    return c.As != nullptr ? RunAs(*c.As, save) : save();
}

TEST_F(FileReplacing, EachTargetKeepsWhatTheUserHadWhenTheSaveFails) {
    int index = 0;
    for (const SaveCase& c : SaveCases) {
        SCOPED_TRACE(c.Name);
        if (c.As != nullptr && ::geteuid() != 0) {
            std::cout << "skipped, needs root to save as another user: " << c.Name << "\n";
            continue;
        }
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

// Another member of the group may rename in a shared folder: while the save
// opens the chosen file, something else takes its name. Only the file the
// save looked at is written: one of the saver's own files must not be
// overwritten, nor given the first file's set-id bits (that would make it a
// program running as the saver), and a named pipe must not hold the window
// waiting for a reader.
TEST_F(FileReplacing, AFileSwappedInDuringTheSaveIsNotWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to save as another user and to hold an open";
    struct Case {
        const char* Name;
        std::function<void(const std::string& path)> Make;
        const char* Reason;
        std::function<void(const std::string& path)> Check;
    };
    const Case cases[] = {
        {"one of the saver's files",
         [](const std::string& path) {
             WriteOld(path);
             GiveTo(path, Owner.User, Owner.Group, 0600);
         },
         "Resource temporarily unavailable",
         [](const std::string& path) {
             EXPECT_EQ(FileBytes(path), OldContent);
             EXPECT_EQ(Identity(path), "1001:1001 0600");
         }},
        {"a named pipe nobody reads",
         [](const std::string& path) {
             EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
             GiveTo(path, GroupMate.User, SharedGroup, 0666);
         },
         "No such device or address", [](const std::string& path) { EXPECT_TRUE(fs::is_fifo(path)); }},
    };
    GiveTo(FDir, 0, SharedGroup, 0775);
    const std::string chosen = (FDir / "report").string();
    const std::string swapped = (FDir / "swapped").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(chosen);
        WriteOld(chosen);
        GiveTo(chosen, GroupMate.User, SharedGroup, 06777);
        c.Make(swapped);

        // The swap happens while the save's first open of the chosen file
        // waits for leave to go on.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t mover = ::fork();
        if (mover == 0) {
            const int watch = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
            const bool marked =
                watch >= 0 && ::fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, chosen.c_str()) == 0;
            const char state = marked ? '+' : '-';
            if (::write(ready[1], &state, 1) != 1 || !marked) ::_exit(0);
            fanotify_event_metadata event{};
            if (::read(watch, &event, sizeof event) < static_cast<ssize_t>(sizeof event)) ::_exit(1);
            const bool done = ::rename(swapped.c_str(), chosen.c_str()) == 0;
            const fanotify_response answer{event.fd, FAN_ALLOW};
            [[maybe_unused]] const auto answered = ::write(watch, &answer, sizeof answer);
            ::_exit(done ? 0 : 2);
        }
        ::close(ready[1]);
        char state = '-';
        const bool started = ::read(ready[0], &state, 1) == 1;
        ::close(ready[0]);
        if (!started || state != '+') {
            ::waitpid(mover, nullptr, 0);
            GTEST_SKIP() << "the system lets no one hold an open";
        }

        const std::string error = RunAs(Owner, [&chosen]() -> std::string {
            ::alarm(10);  // a save that waits for a reader is a failure, not a hung test
            try {
                WriteFileReplacing(chosen, [](TStream& file) { file.WriteBytes("new"); });
            } catch (const Exception& e) {
                return e.Message();
            }
            return {};
        });
        ::kill(mover, SIGKILL);
        int status = 0;
        ::waitpid(mover, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "nothing was swapped in";

        EXPECT_EQ(error, "Datei \"" + chosen + "\" kann nicht erstellt werden. " + c.Reason);
        c.Check(chosen);
        EXPECT_EQ(Entries(FDir), std::set<std::string>{"report"});
    }
}

// A file another program holds a lease on (a file server sharing it, say)
// is written once that program lets it go, as the system asks it to:
// opening without waiting must not turn the lease into a failed save. A
// write lease stands in the way of the save's first look at the file, a
// read lease only of writing it in place.
int LeasedHandle = -1;
void LetTheLeaseGo(int) { ::fcntl(LeasedHandle, F_SETLEASE, F_UNLCK); }

TEST_F(FileReplacing, AFileUnderALeaseIsWrittenOnceTheLeaseIsLetGo) {
    struct Case {
        const char* Name;
        int Lease;
        bool SecondName;  // so the old file is written in place
    };
    const Case cases[] = {
        {"read lease, in place", F_RDLCK, true},
        {"write lease, in place", F_WRLCK, true},
        {"write lease, through a new file", F_WRLCK, false},
    };
    const std::string path = (FDir / "leased.txt").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(FDir / "second");
        WriteOld(path);
        if (c.SecondName) fs::create_hard_link(path, FDir / "second");
        LeasedHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(LeasedHandle, 0);
        struct sigaction release {
        }, before{};
        release.sa_handler = LetTheLeaseGo;
        release.sa_flags = SA_RESTART;
        ASSERT_EQ(::sigaction(SIGIO, &release, &before), 0);
        if (::fcntl(LeasedHandle, F_SETLEASE, c.Lease) != 0) {
            ::sigaction(SIGIO, &before, nullptr);
            ::close(LeasedHandle);
            GTEST_SKIP() << "no lease on this file system";
        }
        // The save runs in a child, so that this process can take the call
        // to let go while the child waits.
        const std::string error = OutputOfChild([&path]() -> std::string {
            ::alarm(20);
            try {
                WriteFileReplacing(path, [](TStream& file) { file.WriteBytes("new"); });
            } catch (const Exception& e) {
                return e.Message();
            }
            return "saved";
        });
        ::sigaction(SIGIO, &before, nullptr);
        ::close(LeasedHandle);
        EXPECT_EQ(error, "saved");
        EXPECT_EQ(FileBytes(path), "new");
    }
}

// Sets or clears an inode flag; false where the file system or the user
// may not.
bool SetInodeFlag(const std::string& path, int flag, bool on) {
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool done = handle >= 0 && ::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag : flags & ~flag;
    done = done && ::ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0;
    if (handle >= 0) ::close(handle);
    return done;
}

// A file only appended to, or not changed at all, is refused as its
// writing is, however privileged the saver; nothing stays beside it.
TEST_F(FileReplacing, AnAppendOnlyOrImmutableFileIsRefused) {
    const std::string path = (FDir / "guarded.txt").string();
    for (const int flag : {FS_APPEND_FL, FS_IMMUTABLE_FL}) {
        SCOPED_TRACE(flag);
        WriteOld(path);
        if (!SetInodeFlag(path, flag, true)) GTEST_SKIP() << "the file system or the user cannot set the flag";
        std::string error;
        try {
            WriteFileReplacing(path, [](TStream& file) { file.WriteBytes("new"); });
        } catch (const Exception& e) {
            error = std::string(e.ClassName()) + ": " + e.Message();
        }
        const std::set<std::string> entries = Entries(FDir);
        for (const std::string& name : entries) SetInodeFlag((FDir / name).string(), flag, false);
        EXPECT_EQ(error, CreateError(path, "Operation not permitted"));
        EXPECT_EQ(FileBytes(path), OldContent);
        EXPECT_EQ(entries, std::set<std::string>{"guarded.txt"});
    }
}

// Gives the calling child process mounts of its own, which go with it;
// false where the system does not let it.
bool OwnMounts() {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A file bound onto the chosen name (as a container is given a host's file)
// cannot be renamed over: it is written in place, and the file under the
// mount stays as it was.
TEST_F(FileReplacing, AFileMountedOnTheChosenNameIsWrittenInPlace) {
    const std::string chosen = (FDir / "bound.txt").string();
    const std::string source = (FDir / "source.txt").string();
    WriteOld(chosen);
    std::ofstream(source, std::ios::binary) << "bound content";
    // The mount is the child's own, and goes with it.
    const std::string error = OutputOfChild([&]() -> std::string {
        if (!OwnMounts() || ::mount(source.c_str(), chosen.c_str(), nullptr, MS_BIND, nullptr) != 0) return "no mount";
        try {
            WriteFileReplacing(chosen, [](TStream& file) { file.WriteBytes("new"); });
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    });
    if (error == "no mount") GTEST_SKIP() << "no mounts of our own";
    EXPECT_EQ(error, "");
    EXPECT_EQ(FileBytes(source), "new");
    EXPECT_EQ(FileBytes(chosen), OldContent);
    EXPECT_EQ(Entries(FDir), (std::set<std::string>{"bound.txt", "source.txt"}));
}

// On an overlay whose layers lie on two file systems (a live system's
// squashfs under a tmpfs), a file of the lower layer is copied up when it
// is first opened for writing and then reports another device and inode:
// it is the same file all the same, and is saved, in place as through a
// new file, also where the saver may write it but not read it.
TEST_F(FileReplacing, AFileOfAnOverlaysLowerLayerIsSaved) {
    struct Case {
        const char* Name;
        bool SecondName;  // so the old file is written in place
        bool WriteOnly;   // the saver's own, mode 0200, saved as the saver
    };
    const Case cases[] = {
        {"second name, in place", true, false},
        {"one name, through a new file", false, false},
        {"write-only with a second name, in place", true, true},
    };
    const fs::path lower = FDir / "lower";
    const fs::path upper = FDir / "upper";
    const fs::path merged = FDir / "merged";
    for (const fs::path& folder : {lower, upper, merged}) fs::create_directory(folder);
    const std::string path = (merged / "notes.txt").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string result = OutputOfChild([&]() -> std::string {
            if (!OwnMounts() || ::mount("none", lower.c_str(), "tmpfs", 0, nullptr) != 0 ||
                ::mount("none", upper.c_str(), "tmpfs", 0, nullptr) != 0)
                return "no overlay";
            WriteOld(lower / "notes.txt");
            if (c.SecondName) fs::create_hard_link(lower / "notes.txt", lower / "second");
            if (c.WriteOnly) GiveTo(lower / "notes.txt", Owner.User, Owner.Group, 0200);
            fs::create_directory(upper / "data");
            fs::create_directory(upper / "work");
            const std::string layers = "lowerdir=" + lower.string() + ",upperdir=" + (upper / "data").string() +
                                       ",workdir=" + (upper / "work").string();
            if (::mount("overlay", merged.c_str(), "overlay", 0, layers.c_str()) != 0) return "no overlay";
            // Only the effective user changes, so that root can read the file afterwards.
            if (c.WriteOnly && (::setegid(Owner.Group) != 0 || ::seteuid(Owner.User) != 0)) return "no saver";
            std::string error;
            try {
                WriteFileReplacing(path, [](TStream& file) { file.WriteBytes("new"); });
            } catch (const Exception& e) {
                error = e.Message();
            }
            if (c.WriteOnly && ::seteuid(0) != 0) return "no way back";
            return error + "|" + FileBytes(path);
        });
        if (result == "no overlay") GTEST_SKIP() << "no overlay of our own";
        EXPECT_EQ(result, "|new");
    }
}

// A file system with no room left for another file: the old file is not
// written in place, where a full disk could leave it damaged.
TEST_F(FileReplacing, NoRoomForANewFileKeepsTheOldFile) {
    const fs::path full = FDir / "full";
    fs::create_directory(full);
    const std::string path = (full / "old.txt").string();
    const std::string result = OutputOfChild([&]() -> std::string {
        // Room for the folder and the old file only.
        if (!OwnMounts() || ::mount("none", full.c_str(), "tmpfs", 0, "nr_inodes=2") != 0) return "no mount";
        WriteOld(path);
        std::string error;
        try {
            WriteFileReplacing(path, [](TStream& file) { file.WriteBytes("new"); });
        } catch (const Exception& e) {
            error = std::string(e.ClassName()) + ": " + e.Message();
        }
        return error + "|" + FileBytes(path) + "|" + std::to_string(Entries(full).size());
    });
    if (result == "no mount") GTEST_SKIP() << "no mounts of our own";
    EXPECT_EQ(result, CreateError(path, "No space left on device") + "|" + OldContent + "|1");
}

// A file system with room left, but less than the save needs: the old file
// keeps every byte and nothing stays beside it, whether the new file could
// not be given what the old one carries (a browser's note of where a
// download came from, on a file system short of room for attributes) or the
// old file had to be written in place and its new length would not fit.
TEST_F(FileReplacing, ANearlyFullFileSystemKeepsTheOldFile) {
    struct Case {
        const char* Name;
        const char* MountOptions;
        bool SecondName;  // so the old file is written in place
        const char* Attribute;
        std::function<std::string(const std::string& path)> Error;
    };
    const Case cases[] = {
        // Room for one more file, not for one more attribute of its size.
        {"no room for the old file's attribute", "size=128k,nr_inodes=4", false, "user.xdg.origin.url",
         [](const std::string& path) { return CreateError(path, "No space left on device"); }},
        {"no room for the new length in place", "size=128k", true, nullptr,
         [](const std::string& path) { return WriteError(path, "No space left on device"); }},
    };
    const std::string old(61440, 'o');
    const std::string saved(200 << 10, 'n');
    const fs::path small = FDir / "small";
    fs::create_directory(small);
    const std::string path = (small / "download.pdf").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string result = OutputOfChild([&]() -> std::string {
            if (!OwnMounts() || ::mount("none", small.c_str(), "tmpfs", 0, c.MountOptions) != 0) return "no mount";
            std::ofstream(path, std::ios::binary) << old;
            if (c.SecondName) fs::create_hard_link(path, small / "second");
            const std::string origin(500, 'u');
            if (c.Attribute != nullptr && ::setxattr(path.c_str(), c.Attribute, origin.data(), origin.size(), 0) != 0)
                return "no attributes";
            std::string error;
            try {
                WriteFileReplacing(
                    path, [&saved](TStream& file) { file.WriteBytes(saved); }, saved.size());
            } catch (const Exception& e) {
                error = std::string(e.ClassName()) + ": " + e.Message();
            }
            const bool kept = FileBytes(path) == old;
            return error + "|" + (kept ? "old file whole" : "old file changed") + "|" +
                   std::to_string(Entries(small).size());
        });
        if (result == "no mount" || result == "no attributes") GTEST_SKIP() << result << " on a small tmpfs";
        EXPECT_EQ(result, c.Error(path) + "|old file whole|" + (c.SecondName ? "2" : "1"));
    }
}

// Runs a program to its end, its output thrown away; true when it succeeded.
bool RunQuietly(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int nowhere = ::open("/dev/null", O_WRONLY);
        ::dup2(nowhere, 1);
        ::dup2(nowhere, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Mounts a new ext4 file system of `megabytes` MiB, made in the file
// `image`, on `folder`, for the calling child only (after OwnMounts): the
// loop device under it lets go of the image once the child's mounts go.
// False where the system has no loop devices for us or no mkfs.ext4.
bool MountExt4Image(const fs::path& image, const fs::path& folder, int megabytes) {
    std::ofstream(image, std::ios::binary).close();
    fs::resize_file(image, static_cast<std::uintmax_t>(megabytes) << 20);
    // No blocks kept back for root: the test runs as root and would use them.
    if (!RunQuietly({"mkfs.ext4", "-q", "-F", "-m", "0", "-b", "4096", image.string()})) return false;
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    bool mounted = false;
    // Another program may take the free device first.
    for (int attempt = 0; attempt < 10 && control >= 0 && backing >= 0 && !mounted; ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) break;
        const std::string device = "/dev/loop" + std::to_string(number);
        const int loop = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
        if (loop < 0) break;
        loop_config config{};
        config.fd = static_cast<std::uint32_t>(backing);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(loop, LOOP_CONFIGURE, &config) == 0)
            mounted = ::mount(device.c_str(), folder.c_str(), "ext4", 0, nullptr) == 0;
        ::close(loop);
        if (!mounted && errno != EBUSY) break;
    }
    if (control >= 0) ::close(control);
    if (backing >= 0) ::close(backing);
    return mounted;
}

// Free blocks of the file system holding `path`, once all it has been given
// is on its disk.
std::uint64_t FreeBlocks(const std::string& path) {
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct statvfs info {};
    const bool known = handle >= 0 && ::syncfs(handle) == 0 && ::fstatvfs(handle, &info) == 0;
    if (handle >= 0) ::close(handle);
    return known ? info.f_bfree : 0;
}

// Room a save asks for and does not use is given back, on a file system
// that keeps what it reserves (ext4): a reservation that fails part of the
// way in place leaves the old file as it was (bytes, mode bits, time) and
// the disk with the room it had, also for a set-id program of the saver's
// own; a new file written shorter than its announced length, or an old file
// whose writer fails after its room was reserved, holds no blocks past its
// end.
TEST_F(FileReplacing, RoomReservedAndNotUsedIsGivenBack) {
    struct Case {
        const char* Name;
        bool SecondName;  // so the old file is written in place
        std::uint64_t Announced;
        std::function<void(TStream&)> Write;
        std::function<std::string(const std::string& path)> Error;
        std::string Content;           // the file's bytes afterwards
        bool SetIdOfTheSaver = false;  // a set-id program of Owner's, saved by Owner
    };
    const auto writeNew = [](TStream& file) { file.WriteBytes("new"); };
    const Case cases[] = {
        {"no room for the length, in place", true, 8 << 20, writeNew,
         [](const std::string& path) { return WriteError(path, "No space left on device"); }, OldContent},
        {"no room for the length, in place, a set-id program of the saver's", true, 8 << 20, writeNew,
         [](const std::string& path) { return WriteError(path, "No space left on device"); }, OldContent, true},
        {"written shorter than announced, new file", false, 1 << 20, writeNew, NoError, "new"},
        {"written shorter than announced, in place", true, 1 << 20, writeNew, NoError, "new"},
        {"writer failing after the reservation, in place", true, 1 << 20,
         [](TStream& file) {
             file.WriteBytes("new");
             static_cast<TFileStream&>(file).Flush();
             throw EReadError("Stream-Lesefehler");
         },
         [](const std::string& path) { return DamagedError(path, "Stream-Lesefehler"); }, "new" + OldContent.substr(3)},
    };
    const fs::path disk = FDir / "disk";
    fs::create_directory(disk);
    const std::string path = (disk / "old.txt").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string result = OutputOfChild([&]() -> std::string {
            if (!OwnMounts() || !MountExt4Image(FDir / "ext4.img", disk, 32)) return "no ext4";
            // 3 MiB left free.
            const std::string filler = (disk / "filler").string();
            const int handle = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            struct statvfs room {};
            if (handle < 0 || ::fstatvfs(handle, &room) != 0) return "no filler";
            const off_t fill = static_cast<off_t>(room.f_bfree * room.f_frsize) - (3 << 20);
            if (::fallocate(handle, 0, 0, fill) != 0) return "no filler";
            ::close(handle);
            WriteOld(path);
            if (c.SetIdOfTheSaver) GiveTo(path, Owner.User, Owner.Group, 06755);
            if (c.SecondName) fs::create_hard_link(path, disk / "second");
            const auto looks = [&path] {
                const struct stat info = StatOf(path);
                return std::vector<std::string>{
                    std::to_string(info.st_blocks), std::to_string(FreeBlocks(path)), Identity(path),
                    std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec)};
            };
            const std::vector<std::string> before = looks();

            // Only the effective user changes, so that root can look afterwards.
            if (c.SetIdOfTheSaver && (::setegid(Owner.Group) != 0 || ::seteuid(Owner.User) != 0)) return "no saver";
            std::string error;
            try {
                WriteFileReplacing(path, c.Write, c.Announced);
            } catch (const Exception& e) {
                error = std::string(e.ClassName()) + ": " + e.Message();
            }
            if (c.SetIdOfTheSaver && (::seteuid(0) != 0 || ::setegid(0) != 0)) return "no way back";
            const std::vector<std::string> after = looks();
            std::string result = error + "|" + FileBytes(path);
            // The time only where nothing was written.
            const char* const what[] = {"blocks", "free blocks", "owner and mode", "time"};
            for (std::size_t i = 0; i < (c.Content == OldContent ? 4 : 3); ++i)
                result += "|" + (after[i] == before[i] ? std::string(what[i]) + " as before"
                                                       : std::string(what[i]) + " " + after[i] + ", not " + before[i]);
            return result;
        });
        if (result == "no ext4") GTEST_SKIP() << "no ext4 image of our own";
        EXPECT_EQ(result, c.Error(path) + "|" + c.Content +
                              "|blocks as before|free blocks as before|owner and mode as before" +
                              (c.Content == OldContent ? "|time as before" : ""));
    }
}

// What is to be saved fails half-way (the stored file cannot be read, or
// its copy fails): a new file beside the old one goes and the failure is
// raised as it was; the old file written in place is said to be damaged.
TEST_F(FileReplacing, AFailureOfTheWriterHalfWayKeepsOrReportsTheOldFile) {
    const std::string path = (FDir / "old.txt").string();
    struct Case {
        const char* Name;
        bool SecondName;  // the old file has another name, so it is written in place
        std::function<void()> Fail;
        std::string Error;
    };
    const Case cases[] = {
        {"unreadable source", false, [] { throw EReadError("Stream-Lesefehler"); }, "EReadError: Stream-Lesefehler"},
        {"failed copy", false, [] { throw EWriteError("Stream-Schreibfehler"); }, "EWriteError: Stream-Schreibfehler"},
        {"unreadable source, in place", true, [] { throw EReadError("Stream-Lesefehler"); },
         DamagedError(path, "Stream-Lesefehler")},
        {"failed copy, in place", true, [] { throw EWriteError("Stream-Schreibfehler"); },
         DamagedError(path, "Stream-Schreibfehler")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteOld(path);
        std::set<std::string> names{"old.txt"};
        if (c.SecondName) {
            fs::create_hard_link(path, FDir / "second");
            names.insert("second");
        }
        std::string error;
        try {
            WriteFileReplacing(path, [&c](TStream& file) {
                file.WriteBytes("new");
                static_cast<TFileStream&>(file).Flush();
                c.Fail();
            });
        } catch (const Exception& e) {
            error = std::string(e.ClassName()) + ": " + e.Message();
        }
        EXPECT_EQ(error, c.Error);
        if (!c.SecondName) {
            EXPECT_EQ(FileBytes(path), OldContent);
        }
        EXPECT_EQ(Entries(FDir), names);
        fs::remove(FDir / "second");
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
