// Throughput of the two hot loops under every transfer: base64 encoding of a
// big attachment, and reading 76-character lines over loopback.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "BenchSupport.h"
#include "ByteMixes.h"
#include "ScriptedServer.h"
#include "mail/Base64Lines.h"
#include "net/IdTCPClient.h"

namespace {

// The steady-state figure keeps freed big blocks in the heap; the cold figure
// shows the first-send cost with new pages every time.
std::string AttachmentBytes() { return MixBytes(50u << 20); }

void BM_Base64EncodeLinesColdPages(benchmark::State& state) {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const std::string input = AttachmentBytes();
    for (auto _ : state) {
        std::string out = Base64EncodeLines(input);
        benchmark::DoNotOptimize(out.data());
    }
    ReportMBps(state, static_cast<double>(input.size()));
}
BENCHMARK(BM_Base64EncodeLinesColdPages)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Base64EncodeLines(benchmark::State& state) {
    KeepFreedMemory();
    const std::string input = AttachmentBytes();
    for (auto _ : state) {
        std::string out = Base64EncodeLines(input);
        benchmark::DoNotOptimize(out.data());
    }
    ReportMBps(state, static_cast<double>(input.size()));
}
BENCHMARK(BM_Base64EncodeLines)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Serves `total` bytes of 76-character CR LF lines to one client, then closes.
class LineSource {
public:
    explicit LineSource(std::size_t total) {
        FListener = ListenOnLoopback(FPort);
        FThread = std::thread([this, total] {
            std::string block;
            while (block.size() < (1u << 20)) block += std::string(76, 'L') + "\r\n";
            const int c = ::accept(FListener, nullptr, nullptr);
            for (std::size_t sent = 0; sent < total;) {
                const auto n = ::send(c, block.data(), std::min(block.size(), total - sent), MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::close(c);
        });
    }
    ~LineSource() {
        FThread.join();
        ::close(FListener);
    }
    int Port() const { return FPort; }

private:
    int FListener = -1;
    int FPort = 0;
    std::thread FThread;
};

void BM_ReceiveLineLoopback(benchmark::State& state) {
    const std::size_t lineBytes = 78;
    const std::size_t total = (64u << 20) / lineBytes * lineBytes;
    for (auto _ : state) {
        LineSource source(total);
        TIdTCPClient client;
        ConnectTo(client, source.Port());
        std::size_t got = 0;
        for (std::size_t i = 0; i < total / lineBytes; ++i) got += client.ReceiveLine().size();
        benchmark::DoNotOptimize(got);
        client.CloseConnection();
    }
    ReportMBps(state, static_cast<double>(total));
}
BENCHMARK(BM_ReceiveLineLoopback)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
