// Sending a 50 MiB attachment and fetching one 50 MiB message, each set
// against the floor of writing the same bytes once into fresh memory, in one
// run on this machine. Every send and fetch runs in a fresh process of its
// own (this program started again), as the first send of a newly started
// program would: new pages from the system, its own peak memory. The servers
// run in this process. Prints the times, the ratios and the peak memory.
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ByteMixes.h"
#include "LocalPeers.h"
#include "ResidentMemory.h"
#include "ScratchFile.h"
#include "mail/Pop3Dialogue.h"
#include "mail/SmtpDialogue.h"
#include "net/IdTCPClient.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t AttachmentSize = 50u << 20;
constexpr int Runs = 7;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Writes size bytes once into memory fresh from the system.
double FloorSeconds(const std::string& source) {
    const auto start = Clock::now();
    void* fresh = ::mmap(nullptr, source.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED) std::abort();
    std::memcpy(fresh, source.data(), source.size());
    const double seconds = Seconds(start);
    ::munmap(fresh, source.size());
    return seconds;
}

// --- the child side: one dialogue, its time and the process's peak ---

template <class Log>
int ChildSend(int port, const char* path) {
    TSendRequest request;
    request.Server = "127.0.0.1";
    request.Port = port;
    request.Authenticate = false;
    request.Sender = "ann@example.test";
    request.Recipient = "bob@example.test";
    request.Subject = "big";
    request.BodyText = "One big file.";
    request.Attachments = {{"big.bin", path}};
    Log log;
    TIdTCPClient client;
    const auto start = Clock::now();
    RunSmtpDialogue(client, request, log);
    client.CloseConnection();
    const double seconds = Seconds(start);
    std::printf("%.6f %.2f %zu\n", seconds, PeakResidentMB(), log.Bytes());
    return 0;
}

int ChildFetch(int port) {
    TFetchRequest request;
    request.Server = "127.0.0.1";
    request.Port = port;
    request.Login = "ann";
    request.Password = "pw";
    std::vector<TFetchedMail> rows;
    TextLog log;
    TIdTCPClient client;
    const auto start = Clock::now();
    RunPop3Dialogue(client, request, log, [&](TFetchedMail&& mail) { rows.push_back(std::move(mail)); });
    client.CloseConnection();
    const double seconds = Seconds(start);
    std::printf("%.6f %.2f %zu\n", seconds, PeakResidentMB(), rows.empty() ? 0 : rows[0].RawText.size());
    return 0;
}

// --- the parent side ---

struct TChildFigures {
    double Seconds = 0;
    double PeakMB = 0;
    std::size_t Bytes = 0;
};

TChildFigures RunChild(const std::string& arguments) {
    const std::string command = "/proc/" + std::to_string(::getpid()) + "/exe " + arguments;
    FILE* child = ::popen(command.c_str(), "r");
    TChildFigures figures;
    if (child == nullptr || std::fscanf(child, "%lf %lf %zu", &figures.Seconds, &figures.PeakMB, &figures.Bytes) != 3)
        std::abort();
    ::pclose(child);
    return figures;
}

// Rounds of one floor and one child run each, side by side so that both
// meet the same load on a shared machine; the medians of the times and of
// the ratios, the highest peak.
struct TRatioFigures {
    double FloorSeconds = 0;
    double Seconds = 0;
    double Ratio = 0;
    double PeakMB = 0;
    std::size_t Bytes = 0;
};

TRatioFigures MeasureRounds(const std::string& arguments, std::size_t floorBytes) {
    const std::string source = MixBytes(floorBytes);
    std::vector<double> floors, seconds, ratios;
    TRatioFigures figures;
    for (int i = 0; i < Runs; ++i) {
        floors.push_back(FloorSeconds(source));
        const TChildFigures child = RunChild(arguments);
        seconds.push_back(child.Seconds);
        ratios.push_back(child.Seconds / floors.back());
        figures.PeakMB = std::max(figures.PeakMB, child.PeakMB);
        figures.Bytes = child.Bytes;
    }
    figures.FloorSeconds = Median(floors);
    figures.Seconds = Median(seconds);
    figures.Ratio = Median(ratios);
    return figures;
}

constexpr double MiB = 1 << 20;

void ReportSend() {
    const TScratchFile file = TScratchFile::OfSize(AttachmentSize);
    SmtpSink sink;
    const std::string arguments = "--send " + std::to_string(sink.Port()) + " " + file.Path;
    // The file in the page cache, the sink warmed up, the wire size known.
    const std::size_t before = sink.DataBytes();
    RunChild(arguments);
    const std::size_t wire = sink.DataBytes() - before;
    const TRatioFigures send = MeasureRounds(arguments, wire);
    std::printf("send, 50 MiB attachment (wire %.1f MiB, log %.1f MiB)\n", static_cast<double>(wire) / MiB,
                static_cast<double>(send.Bytes) / MiB);
    std::printf("  floor: writing the wire bytes once into fresh memory    %8.1f ms\n", send.FloorSeconds * 1e3);
    std::printf("  send, in a fresh process, the log kept                  %8.1f ms\n", send.Seconds * 1e3);
    std::printf("  ratio send / floor (median of the rounds)               %8.2f   (target < 1.6)\n", send.Ratio);
    std::printf(
        "  peak memory of the process                              %8.1f MiB = %.2f x attachment (target < 1.7)\n",
        send.PeakMB, send.PeakMB * MiB / static_cast<double>(AttachmentSize));
    // What the dialogue costs beside the log's own memory.
    const TRatioFigures unlogged = MeasureRounds("--send-unlogged" + arguments.substr(6), wire);
    std::printf("  the same with the log counted, not kept: ratio           %8.2f, peak %.1f MiB\n", unlogged.Ratio,
                unlogged.PeakMB);
}

void ReportFetch() {
    Pop3Source source(1, AttachmentSize);
    const std::string arguments = "--fetch " + std::to_string(source.Port());
    RunChild(arguments);
    const TRatioFigures fetch = MeasureRounds(arguments, source.MessageBytes());
    std::printf("fetch, one 50 MiB message (raw text %.1f MiB)\n", static_cast<double>(fetch.Bytes) / MiB);
    std::printf("  floor: writing the message bytes once into fresh memory %8.1f ms\n", fetch.FloorSeconds * 1e3);
    std::printf("  fetch, in a fresh process, the row kept                 %8.1f ms\n", fetch.Seconds * 1e3);
    std::printf("  ratio fetch / floor (median of the rounds)              %8.2f   (target < 1.5)\n", fetch.Ratio);
    std::printf("  peak memory of the process                              %8.1f MiB\n", fetch.PeakMB);
}

}  // namespace

int main(int argc, char** argv) {
    // The work log keeps every line, as the window's does.
    if (argc == 4 && std::strcmp(argv[1], "--send") == 0) return ChildSend<TextLog>(std::atoi(argv[2]), argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--send-unlogged") == 0)
        return ChildSend<CountingLog>(std::atoi(argv[2]), argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "--fetch") == 0) return ChildFetch(std::atoi(argv[2]));
    std::printf("%d rounds each\n", Runs);
    ReportSend();
    ReportFetch();
    return 0;
}
