#pragma once

#include <fstream>
#include <string>

// The process's resident memory from /proc, in MB: what the memory targets
// of the scenario benchmarks are measured in.

// The resident high-water mark.
inline double PeakResidentMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

inline double ResidentMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

// Starts a new high-water mark at the current resident size.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
