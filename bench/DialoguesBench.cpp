// Whole dialogues against local servers: sending a 50 MB attachment to an
// SMTP sink, and fetching 1000 messages of 50 KB from a POP3 server. The
// sending cases also report the process's peak memory (VmHWM); the first one
// runs in a fresh process, so its figure is the send's own. For that figure
// alone: bench_dialogues --benchmark_filter=TextLog$
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "FileUtils.h"
#include "IdTCPClient.h"
#include "LogText.h"
#include "MailDialogues.h"
#include "ProtocolLog.h"

namespace {

// The work log as the window keeps it (the same TLogText).
class TextLog : public TProtocolLog {
public:
    void AddLogLine(std::string_view line) override { Text.AppendLine(line); }
    std::size_t Bytes() const { return Text.ByteCount(); }
    TLogText Text;
};

// Counts the lines and keeps nothing: shows what the dialogue costs without
// the log's own growth.
class CountingLog : public TProtocolLog {
public:
    void AddLogLine(std::string_view line) override { FBytes += line.size() + 2; }
    std::size_t Bytes() const { return FBytes; }

private:
    std::size_t FBytes = 0;
};

// Peak resident memory of this process so far (VmHWM), in MB.
double PeakRssMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Reads lines from one accepted connection through a large buffer.
class LineReader {
public:
    explicit LineReader(int socket) : FSocket(socket), FBuffer(1 << 20) {}
    // False when the peer has closed.
    bool Next(std::string_view& line) {
        for (;;) {
            const char* begin = FBuffer.data() + FStart;
            const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', FEnd - FStart));
            if (lf != nullptr) {
                std::size_t length = static_cast<std::size_t>(lf - begin);
                FStart += length + 1;
                if (length > 0 && begin[length - 1] == '\r') --length;
                line = std::string_view(begin, length);
                return true;
            }
            std::memmove(FBuffer.data(), begin, FEnd - FStart);
            FEnd -= FStart;
            FStart = 0;
            const auto n = ::recv(FSocket, FBuffer.data() + FEnd, FBuffer.size() - FEnd, 0);
            if (n <= 0) return false;
            FEnd += static_cast<std::size_t>(n);
        }
    }

private:
    int FSocket;
    std::vector<char> FBuffer;
    std::size_t FStart = 0;
    std::size_t FEnd = 0;
};

void SendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Accepts connections on 127.0.0.1 one after the other and serves each.
class LocalServer {
public:
    LocalServer() {
        FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(FListener, 4);
        socklen_t len = sizeof addr;
        ::getsockname(FListener, reinterpret_cast<sockaddr*>(&addr), &len);
        FPort = ntohs(addr.sin_port);
    }
    virtual ~LocalServer() = default;
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int Port() const { return FPort; }

protected:
    void Start() {
        FThread = std::thread([this] {
            for (;;) {
                const int c = ::accept(FListener, nullptr, nullptr);
                if (c < 0) return;
                Serve(c);
                ::close(c);
            }
        });
    }
    void Stop() {
        ::shutdown(FListener, SHUT_RDWR);
        FThread.join();
        ::close(FListener);
    }
    virtual void Serve(int socket) = 0;

private:
    int FListener = -1;
    int FPort = 0;
    std::thread FThread;
};

// Accepts every command and swallows the message text.
class SmtpSink : public LocalServer {
public:
    SmtpSink() { Start(); }
    ~SmtpSink() override { Stop(); }
    std::size_t DataBytes() const { return FDataBytes; }

private:
    void Serve(int socket) override {
        SendAll(socket, "220 sink ready\r\n");
        LineReader reader(socket);
        std::string_view line;
        bool data = false;
        while (reader.Next(line)) {
            if (data) {
                if (line == ".") {
                    data = false;
                    SendAll(socket, "250 queued\r\n");
                } else {
                    FDataBytes += line.size() + 2;
                }
            } else if (line == "DATA") {
                data = true;
                SendAll(socket, "354 go ahead\r\n");
            } else if (line == "QUIT") {
                SendAll(socket, "221 bye\r\n");
                return;
            } else {
                SendAll(socket, "250 ok\r\n");
            }
        }
    }

    std::atomic<std::size_t> FDataBytes = 0;
};

// A mailbox of `count` equal messages of about `size` bytes each.
class Pop3Source : public LocalServer {
public:
    Pop3Source(int count, std::size_t size) : FCount(count) {
        FMessage = "From: ann@example.test\r\nTo: bob@example.test\r\nSubject: load\r\n\r\n";
        const std::string line(76, 'x');
        while (FMessage.size() + 78 <= size) FMessage.append(line).append("\r\n");
        FRetrieval = "+OK " + std::to_string(FMessage.size()) + " octets\r\n" + FMessage + ".\r\n";
        Start();
    }
    ~Pop3Source() override { Stop(); }
    std::size_t MessageBytes() const { return FMessage.size(); }

private:
    void Serve(int socket) override {
        SendAll(socket, "+OK ready\r\n");
        LineReader reader(socket);
        std::string_view line;
        while (reader.Next(line)) {
            if (line == "STAT")
                SendAll(socket, "+OK " + std::to_string(FCount) + " " +
                                    std::to_string(FMessage.size() * static_cast<std::size_t>(FCount)) + "\r\n");
            else if (line.rfind("RETR ", 0) == 0)
                SendAll(socket, FRetrieval);
            else
                SendAll(socket, "+OK\r\n");
        }
    }

    int FCount;
    std::string FMessage;
    std::string FRetrieval;
};

// A file of pseudo-random bytes, written in small blocks so that making it
// adds nothing to the process's peak memory.
class AttachmentFile {
public:
    explicit AttachmentFile(std::size_t size) : FPath(NewTempFileName()) {
        std::ofstream out(FPath, std::ios::binary);
        std::string block(1 << 20, '\0');
        std::uint32_t x = 2463534242u;
        for (std::size_t written = 0; written < size; written += block.size()) {
            for (auto& b : block) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                b = static_cast<char>(x);
            }
            out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
        }
    }
    ~AttachmentFile() { std::remove(FPath.c_str()); }
    AttachmentFile(const AttachmentFile&) = delete;
    AttachmentFile& operator=(const AttachmentFile&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// One whole send per iteration. Every iteration of the cold cases gets new
// pages from the system, as the first send of a freshly started program does
// (about 2.7 ms per MB on this kind of machine).
template <class Log>
void SendMessageWith50MBAttachment(benchmark::State& state) {
    const std::size_t size = 50u << 20;
    const AttachmentFile file(size);
    SmtpSink sink;
    TSendRequest request;
    request.Server = "127.0.0.1";
    request.Port = sink.Port();
    request.Authenticate = false;
    request.Sender = "ann@example.test";
    request.Recipient = "bob@example.test";
    request.Subject = "big";
    request.BodyText = "One big file.";
    request.Attachments = {{"big.bin", file.Path()}};
    const double before = PeakRssMB();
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
    const double peak = PeakRssMB();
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
