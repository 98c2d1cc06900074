#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ScopedEnv.h"

// A fresh, empty temporary folder made the program's own (TMPDIR) for as
// long as it lives, so that the files the program leaves there can be
// counted. Removed with whatever is left in it.
class TScopedTempFolder {
public:
    TScopedTempFolder() : FPath(MakeFolder()), FEnv("TMPDIR", FPath) {}
    ~TScopedTempFolder() {
        for (const auto& name : Files("")) ::unlink((FPath + "/" + name).c_str());
        ::rmdir(FPath.c_str());
    }
    TScopedTempFolder(const TScopedTempFolder&) = delete;
    TScopedTempFolder& operator=(const TScopedTempFolder&) = delete;

    const std::string& Path() const { return FPath; }
    // The names of the files in it that begin with prefix.
    std::vector<std::string> Files(const std::string& prefix = "rvq") const {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(FPath.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != ".." && name.rfind(prefix, 0) == 0) names.push_back(name);
            }
            ::closedir(dir);
        }
        return names;
    }

private:
    static std::string MakeFolder() {
        std::string pattern = "/tmp/rq-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
        return pattern;
    }

    std::string FPath;
    TScopedEnv FEnv;
};
