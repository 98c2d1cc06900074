#include "base/OwnedTempFiles.h"

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {

// Each path with the process that recorded it: a forked child inherits the
// record, not the files.
struct TRecord {
    std::mutex Lock;
    std::unordered_map<std::string, pid_t> Files;
};

void RemoveRecordedFiles();

// Made on first use and never destroyed: the sweep at exit, and an owner
// freed by a static destructor after it, still find it whole, whatever the
// order in which the process ends.
TRecord& Record() {
    static TRecord* const record = [] {
        auto* made = new TRecord;
        std::atexit(RemoveRecordedFiles);
        return made;
    }();
    return *record;
}

// The sweep at exit. What it removes is forgotten, so an owner destroyed
// after it leaves a name that may have been handed out again alone.
void RemoveRecordedFiles() {
    TRecord& record = Record();
    const std::lock_guard<std::mutex> lock(record.Lock);
    const pid_t self = ::getpid();
    for (auto it = record.Files.begin(); it != record.Files.end();) {
        if (it->second != self) {
            ++it;
            continue;
        }
        ::unlink(it->first.c_str());
        it = record.Files.erase(it);
    }
}

}  // namespace

void RecordOwnedTempFile(const std::string& path) {
    TRecord& record = Record();
    const std::lock_guard<std::mutex> lock(record.Lock);
    record.Files.insert_or_assign(path, ::getpid());
}

void RemoveOwnedTempFile(const std::string& path) {
    TRecord& record = Record();
    const std::lock_guard<std::mutex> lock(record.Lock);
    const auto it = record.Files.find(path);
    if (it == record.Files.end() || it->second != ::getpid()) return;
    ::unlink(path.c_str());
    record.Files.erase(it);
}
