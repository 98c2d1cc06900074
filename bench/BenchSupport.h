#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <string>

// Fresh pages cost more than most of what is measured on virtual machines (a
// page fault per 4 KiB). Keeping freed big blocks in the heap makes a
// benchmark measure the code, as a program that works again and again would
// reuse its memory. Changes the allocator for the rest of the run.
inline void KeepFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

inline void ReportMBps(benchmark::State& state, double bytesPerIteration) {
    state.counters["MB/s"] = benchmark::Counter(bytesPerIteration * static_cast<double>(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}
