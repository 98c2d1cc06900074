// Reading stored messages through TIdMessage::ParseFromStream, whole reads
// with their temporary files, as the window does when a row is selected.
// Targets: a 50 MB base64 attachment under 0.3 s, 2000 small parts under
// 0.05 s, a 20 MB quoted-printable body under 0.15 s and at most 0.8 times
// the reference time (see below); 10,000 one-line
// attachments read and freed under 1 s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "MessageBuilder.h"
#include "MessageDump.h"
#include "base/Exceptions.h"
#include "base/ViewStream.h"
#include "mime/IdMessage.h"

namespace {

// With freeEachMessage false one message object serves every read, as the window
// keeps one. With freeEachMessage true each read makes its message anew and
// frees it, attachment files and all; a read that fails (a message past the
// part limit) still counts, with what it had read.
void ReadRepeatedly(benchmark::State& state, const std::string& raw, bool freeEachMessage = false) {
    KeepFreedMemory();
    auto kept = std::make_unique<TIdMessage>();
    for (auto _ : state) {
        if (freeEachMessage) kept = std::make_unique<TIdMessage>();
        TViewStream stream(raw);
        try {
            kept->ParseFromStream(stream, false);
        } catch (const EIdException&) {
            state.counters["failed"] = 1;
        }
        benchmark::DoNotOptimize(kept->Parts.Count());
    }
    state.counters["parts"] = kept->Parts.Count();
    ReportMBps(state, static_cast<double>(raw.size()));
}

void BM_Read50MBBase64Attachment(benchmark::State& state) {
    static const std::string raw = EmlToRawMessage(MessageWithBase64Attachment(50u << 20));
    ReadRepeatedly(state, raw);
}

void BM_Read2000SmallTextParts(benchmark::State& state) {
    static const std::string raw = EmlToRawMessage(MessageWithSmallParts(2000, 0));
    ReadRepeatedly(state, raw);
}

void BM_Read2000SmallPartsEveryFourthAFile(benchmark::State& state) {
    static const std::string raw = EmlToRawMessage(MessageWithSmallParts(2000, 4));
    ReadRepeatedly(state, raw);
}

// Reading a 20 MB quoted-printable body is held against a reference time:
// this reader's own median time on the development machine before the
// text's lines were kept in one block (the lowest of several runs) divided
// by 1.09, the ratio at which that reader stood to the reference. The
// counters show this run's time as a ratio to the reference time, beside
// the target ratio of at most 0.8; a slower or faster machine shifts the
// ratio with it.
constexpr double QpReadReferenceRatio = 1.09;
constexpr double QpReadMillisecondsBefore = 66.1;

void BM_Read20MBQuotedPrintableBody(benchmark::State& state) {
    static const std::string raw = EmlToRawMessage(MessageWithQuotedPrintableBody(20u << 20));
    const auto start = std::chrono::steady_clock::now();
    ReadRepeatedly(state, raw);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double referenceSeconds = QpReadMillisecondsBefore / QpReadReferenceRatio / 1000;
    state.counters["ratio to reference"] = seconds / static_cast<double>(state.iterations()) / referenceSeconds;
    state.counters["target ratio"] = 0.8;
}

// Attachments are files in the temporary folder: these reads free every
// message they make. Target: 10,000 one-line attachments read and freed in
// under 1 s. The 200,000-part message (21 MB) ends at the part after the
// 10,000th; its time includes freeing those 10,000 files.
void BM_ReadAndFree10000OneLineAttachments(benchmark::State& state) {
    static const std::string raw = EmlToRawMessage(MessageWithSmallParts(10000, 1));
    ReadRepeatedly(state, raw, true);
}

void BM_ReadAndFree200000OneLineAttachments(benchmark::State& state) {
    static const std::string raw = EmlToRawMessage(MessageWithSmallParts(200000, 1));
    ReadRepeatedly(state, raw, true);
}

// A hostile message: every section opens a multipart of its own, 100,000
// levels deep. The time per level must not grow with the depth.
std::string DeeplyNestedMessage(int depth) {
    std::string eml = "From: a@b\r\nContent-Type: multipart/mixed; boundary=b0\r\n\r\n";
    for (int level = 0; level < depth; ++level) {
        eml += "--b" + std::to_string(level) + "\r\nContent-Type: multipart/mixed; boundary=b" +
               std::to_string(level + 1) + "\r\n\r\n";
    }
    return eml + "text\r\n";
}

void BM_Read100000NestedMultiparts(benchmark::State& state) {
    static const std::string raw = EmlToRawMessage(DeeplyNestedMessage(100000));
    ReadRepeatedly(state, raw);
}

BENCHMARK(BM_Read50MBBase64Attachment)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Read2000SmallTextParts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read2000SmallPartsEveryFourthAFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read20MBQuotedPrintableBody)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Read100000NestedMultiparts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndFree10000OneLineAttachments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndFree200000OneLineAttachments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
