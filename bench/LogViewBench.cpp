// The work log view taking in and showing a log: one long line (a one-line
// message text of 1 or 10 MB) and the lines of a big attachment. Each
// iteration is what the window does once a send has ended: take the new
// lines in and paint the end of the log. MB/s counts the log's bytes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "SilentUi.h"
#include "app/controls/LogView.h"
#include "app/uLog.h"

namespace {

void ShowLog(benchmark::State& state, const std::vector<std::string>& lines) {
    TSilentUi ui;
    double bytes = 0;
    for (const auto& line : lines) bytes += static_cast<double>(line.size() + 2);
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<TfmLog>(ui, nullptr);
        log->show();
        QApplication::processEvents();
        for (const auto& line : lines) log->AddLine(line);
        state.ResumeTiming();
        QApplication::processEvents();
        log->memMain->viewport()->grab();
        benchmark::DoNotOptimize(log->memMain->RowCount());
    }
    ReportMBps(state, bytes);
}

void BM_LogViewOneLongLine(benchmark::State& state) {
    std::string line = "> ";
    for (int i = 0; line.size() < static_cast<std::size_t>(state.range(0)) << 20; ++i)
        line += i % 9 == 8 ? "Ende " : "Wort";
    ShowLog(state, {line});
}
BENCHMARK(BM_LogViewOneLongLine)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Blanks hang past the edge of their row: a megabyte of them is one row.
void BM_LogViewBlankLine(benchmark::State& state) {
    ShowLog(state, {"> x" + std::string(static_cast<std::size_t>(state.range(0)) << 20, ' ') + "y"});
}
BENCHMARK(BM_LogViewBlankLine)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LogViewBase64Lines(benchmark::State& state) {
    ShowLog(state, std::vector<std::string>(static_cast<std::size_t>(state.range(0)), "> " + std::string(76, 'Q')));
}
BENCHMARK(BM_LogViewBase64Lines)->Arg(900000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
