// Whole dialogues against local servers: sending a 50 MB attachment to an
// SMTP sink, and fetching 1000 messages of 50 KB from a POP3 server. The
// sending cases also report the process's peak memory (VmHWM); the first one
// runs in a fresh process, so its figure is the send's own. For that figure
// alone: bench_dialogues --benchmark_filter=TextLog$
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LocalPeers.h"
#include "ResidentMemory.h"
#include "ScratchFile.h"
#include "mail/Pop3Dialogue.h"
#include "mail/SmtpDialogue.h"
#include "net/IdTCPClient.h"

namespace {

// One whole send per iteration. Every iteration of the cold cases gets new
// pages from the system, as the first send of a freshly started program does
// (about 2.7 ms per MB on this kind of machine).
template <class Log>
void SendMessageWith50MBAttachment(benchmark::State& state) {
    const std::size_t size = 50u << 20;
    const TScratchFile file = TScratchFile::OfSize(size);
    SmtpSink sink;
    TSendRequest request;
    request.Server = "127.0.0.1";
    request.Port = sink.Port();
    request.Authenticate = false;
    request.Sender = "ann@example.test";
    request.Recipient = "bob@example.test";
    request.Subject = "big";
    request.BodyText = "One big file.";
    request.Attachments = {{"big.bin", file.Path}};
    const double before = PeakResidentMB();
    std::size_t logBytes = 0;
    for (auto _ : state) {
        const std::size_t wireBefore = sink.DataBytes();
        Log log;
        TIdTCPClient client;
        RunSmtpDialogue(client, request, log);
        client.CloseConnection();
        logBytes = log.Bytes();
        benchmark::DoNotOptimize(log);
        if (sink.DataBytes() - wireBefore < size * 4 / 3) state.SkipWithError("the message did not arrive whole");
    }
    const double peak = PeakResidentMB();
    const double attachmentMB = static_cast<double>(size) / (1 << 20);
    state.counters["attachment_MB"] = attachmentMB;
    state.counters["log_MB"] = static_cast<double>(logBytes) / (1 << 20);
    state.counters["peak_RSS_before_MB"] = before;
    state.counters["peak_RSS_MB"] = peak;
    state.counters["peak_x_attachment"] = peak / attachmentMB;
}

void BM_SendWith50MBAttachment_TextLog(benchmark::State& state) { SendMessageWith50MBAttachment<TextLog>(state); }
BENCHMARK(BM_SendWith50MBAttachment_TextLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same without keeping the log: the difference is the log text's own
// growth, not the dialogue's.
void BM_SendWith50MBAttachment_CountingLog(benchmark::State& state) {
    SendMessageWith50MBAttachment<CountingLog>(state);
}
BENCHMARK(BM_SendWith50MBAttachment_CountingLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A program that sends again and again reuses the memory freed by the last
// send: freed big blocks stay in the heap instead of going back to the
// system. Changes the allocator for the rest of the run, so it comes last
// among the sending cases.
void BM_SendWith50MBAttachment_TextLogReusedHeap(benchmark::State& state) {
    KeepFreedMemory();
    SendMessageWith50MBAttachment<TextLog>(state);
}
BENCHMARK(BM_SendWith50MBAttachment_TextLogReusedHeap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Fetch1000MessagesOf50KB(benchmark::State& state) {
    const int count = 1000;
    Pop3Source source(count, 50 * 1024);
    TFetchRequest request;
    request.Server = "127.0.0.1";
    request.Port = source.Port();
    request.Login = "ann";
    request.Password = "pw";
    for (auto _ : state) {
        std::vector<TFetchedMail> rows;
        TextLog log;
        TIdTCPClient client;
        RunPop3Dialogue(client, request, log, [&](TFetchedMail&& mail) { rows.push_back(std::move(mail)); });
        client.CloseConnection();
        if (rows.size() != static_cast<std::size_t>(count)) state.SkipWithError("not every message arrived");
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["messages"] = count;
    state.counters["message_KB"] = static_cast<double>(source.MessageBytes()) / 1024;
}
BENCHMARK(BM_Fetch1000MessagesOf50KB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
