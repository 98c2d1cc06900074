// Shapes a hostile sender can put in one message, each read as the window
// reads a selected row (the last one also written back, as the writer
// writes a read message). Each runs at n and 4n and prints its growth: the
// time must grow like the message (the complexity report reads "N"), and
// every shape at 4 MB must be read in under 0.1 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "BenchSupport.h"
#include "HostileShapes.h"
#include "MessageDump.h"
#include "base/Streams.h"
#include "mail/ReceivedMessageView.h"
#include "mime/IdMessage.h"
#include "mime/IdMessageWriter.h"

namespace {

using TShape = std::function<std::string(std::size_t)>;

// Each raw message is built once per size and kept for the repetitions.
const std::string& RawMessage(const char* name, const TShape& shape, std::size_t count) {
    static std::map<std::pair<std::string, std::size_t>, std::string> made;
    auto& raw = made[{name, count}];
    if (raw.empty()) raw = EmlToRawMessage(shape(count));
    return raw;
}

void ReportSize(benchmark::State& state, const std::string& raw) {
    state.SetComplexityN(static_cast<std::int64_t>(raw.size()));
    state.counters["MB"] = static_cast<double>(raw.size()) / 1e6;
    ReportMBps(state, static_cast<double>(raw.size()));
}

// Reads the shape as a selected row is read, as often as the state asks,
// and does `after` with each message read.
void ReadRepeatedly(benchmark::State& state, const char* name, const TShape& shape,
                    const std::function<std::size_t(TIdMessage&)>& after) {
    KeepFreedMemory();
    const std::string& raw = RawMessage(name, shape, static_cast<std::size_t>(state.range(0)));
    TIdMessage message;
    for (auto _ : state) {
        ReadReceivedMessage(message, raw);
        benchmark::DoNotOptimize(after(message));
    }
    ReportSize(state, raw);
}

// Read and shown: the view of its text, as the window makes it.
void ReadAsTheWindowDoes(benchmark::State& state, const char* name, const TShape& shape) {
    ReadRepeatedly(state, name, shape, [](TIdMessage& message) { return ViewOfMessage(message).Text.size(); });
}

// Read and written back by the writer.
void WriteBackRepeatedly(benchmark::State& state, const char* name, const TShape& shape) {
    ReadRepeatedly(state, name, shape, [](TIdMessage& message) {
        TMemoryStream written;
        WriteMessageToStream(message, written);
        return static_cast<std::size_t>(written.Size());
    });
}

void BM_BareCrLines(benchmark::State& state) { ReadAsTheWindowDoes(state, "cr", MessageWithBareCrLines); }
void BM_EncodedWordsInFoldedSubject(benchmark::State& state) {
    ReadAsTheWindowDoes(state, "words", MessageWithEncodedWordSubject);
}
void BM_QuotedLocalPart(benchmark::State& state) {
    ReadAsTheWindowDoes(state, "local", MessageWithLongQuotedLocalPart);
}
void BM_LongBoundaryWithPreamble(benchmark::State& state) {
    ReadAsTheWindowDoes(state, "boundary", MessageWithLongBoundaryAndPreamble);
}

// The header folded over many lines.
void BM_WriteBackFoldedHeader(benchmark::State& state) {
    WriteBackRepeatedly(state, "folded", MessageWithFoldedSubject);
}

// A header thousands of lines long behind the fields the writer rewrites.
void BM_WriteBackManyHeaderLines(benchmark::State& state) {
    WriteBackRepeatedly(state, "many", MessageWithManyHeaderLines);
}

// n and 4n, the bigger one about 4 MB.
constexpr std::int64_t BareCrLines = 200'000;  // 5 bytes a line, base64: ~1.35 MB, then ~5.4 MB
constexpr std::int64_t EncodedWords = 50'000;  // ~22 bytes a word: ~1.1 MB, then ~4.4 MB
constexpr std::int64_t LocalPartBytes = 1 << 20;
constexpr std::int64_t BoundaryBytes = 256 << 10;    // 4 bytes a character: ~1 MB, then ~4 MB
constexpr std::int64_t ContinuationLines = 144'000;  // 7 bytes a line: ~1 MB, then ~4 MB
constexpr std::int64_t HeaderLines = 100'000;        // ~10 bytes a line: ~1 MB, then ~4 MB

#define RQ_SHAPE(bm, n) BENCHMARK(bm)->Arg(n)->Arg(4 * (n))->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)

RQ_SHAPE(BM_BareCrLines, BareCrLines);
RQ_SHAPE(BM_EncodedWordsInFoldedSubject, EncodedWords);
RQ_SHAPE(BM_QuotedLocalPart, LocalPartBytes);
RQ_SHAPE(BM_LongBoundaryWithPreamble, BoundaryBytes);
RQ_SHAPE(BM_WriteBackFoldedHeader, ContinuationLines);
RQ_SHAPE(BM_WriteBackManyHeaderLines, HeaderLines);

}  // namespace

BENCHMARK_MAIN();
