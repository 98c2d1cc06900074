#pragma once

#include <fstream>

#include "ProcStatus.h"

// The process's resident memory from /proc, in MB: what the memory targets
// of the scenario benchmarks are measured in.

// The resident high-water mark.
inline double PeakResidentMB() { return static_cast<double>(ProcFieldKiB("/proc/self/status", "VmHWM:")) / 1024.0; }

inline double ResidentMB() { return static_cast<double>(ProcFieldKiB("/proc/self/status", "VmRSS:")) / 1024.0; }

// Starts a new high-water mark at the current resident size.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
