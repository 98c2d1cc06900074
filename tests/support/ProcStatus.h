#pragma once

#include <fstream>
#include <string>

// A field of one of the process's files in /proc ("VmRSS:" of
// /proc/self/status, "LazyFree:" of /proc/self/smaps_rollup), in KiB; -1
// when it is not there.
inline long ProcFieldKiB(const char* file, const char* field) {
    std::ifstream status(file);
    const std::string name(field);
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
    return -1;
}
