#pragma once

// Rows measured against GMime in the same run, when the build found it
// (RQ_HAVE_GMIME). A ratio to a time taken once on some other machine says
// nothing about this one; both medians from one process on one machine do.
//
// A GMime row is named after the row it stands beside, "GMime_" in place of
// "BM_", and is registered before it, so that it is shown first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef RQ_HAVE_GMIME
#include <gmime/gmime.h>

struct TGObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using TGObjectPtr = std::unique_ptr<T, TGObjectUnref>;
#endif

#ifdef RQ_HAVE_GMIME
// Shows the runs as the command line asks, the compared rows with one more
// counter: their median real time divided by the GMime row's. Without repetitions the one run of each stands for the
// median. A compared row that comes before its GMime row's median (as it can with
// --benchmark_enable_random_interleaving, which lets both meet the same load
// on a busy machine) is held back until that median is known.
class TGMimeRatioReporter : public benchmark::BenchmarkReporter {
public:
    explicit TGMimeRatioReporter(std::vector<std::string> compared)
        : FCompared(std::move(compared)), FShown(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override { return FShown->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override {
        if (runs.empty()) return;
        const std::string& name = runs.front().run_name.function_name;
        if (name.starts_with(GMimePrefix)) {
            for (const Run& run : runs)
                if (IsMedian(run)) FGMimeSeconds["BM_" + name.substr(GMimePrefix.size())] = Seconds(run);
            FShown->ReportRuns(runs);
            ShowWaiting(false);
        } else if (IsCompared(name) && !FGMimeSeconds.contains(name)) {
            FWaiting.push_back(runs);
        } else {
            Show(runs);
        }
    }

    void Finalize() override {
        ShowWaiting(true);
        FShown->Finalize();
    }

private:
    static constexpr std::string_view GMimePrefix = "GMime_";

    static bool IsMedian(const Run& run) {
        if (run.error_occurred) return false;
        return run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : run.repetitions == 1;
    }

    static double Seconds(const Run& run) {
        return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }

    bool IsCompared(const std::string& name) const {
        return std::find(FCompared.begin(), FCompared.end(), name) != FCompared.end();
    }

    void Show(std::vector<Run> runs) {
        for (Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            const auto gmime = FGMimeSeconds.find(name);
            if (!IsMedian(run) || gmime == FGMimeSeconds.end() || !IsCompared(name)) continue;
            run.counters["ratio to GMime"] = Seconds(run) / gmime->second;
        }
        FShown->ReportRuns(runs);
    }

    // Shows the held rows whose GMime median is known, or all of them.
    void ShowWaiting(bool all) {
        std::vector<std::vector<Run>> still;
        for (auto& runs : FWaiting) {
            if (all || FGMimeSeconds.contains(runs.front().run_name.function_name))
                Show(std::move(runs));
            else
                still.push_back(std::move(runs));
        }
        FWaiting = std::move(still);
    }

    std::vector<std::string> FCompared;
    std::map<std::string, double> FGMimeSeconds;
    std::vector<std::vector<Run>> FWaiting;
    benchmark::BenchmarkReporter* FShown;  // the library's own, kept by it
};
#endif

// The main of a benchmark program with GMime rows; `compared` names the
// rows of ours that have one.
inline int RunBenchmarksBesideGMime(int argc, char** argv, std::vector<std::string> compared) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
#ifdef RQ_HAVE_GMIME
    g_mime_init();
    TGMimeRatioReporter reporter(std::move(compared));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_mime_shutdown();
#else
    (void)compared;
    std::printf("Built without GMime (pkg-config gmime-3.0): no GMime rows, no ratios to it.\n");
    benchmark::RunSpecifiedBenchmarks();
#endif
    benchmark::Shutdown();
    return 0;
}
