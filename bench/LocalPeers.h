#pragma once

// Local stand-ins for the mail servers and the work log, shared by the
// dialogue benchmarks: an SMTP sink and a POP3 mailbox on 127.0.0.1, each
// serving connections one after the other on a thread of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ScriptedServer.h"
#include "base/FileUtils.h"
#include "base/LogText.h"
#include "mail/ProtocolLog.h"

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

inline void SendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Accepts connections on 127.0.0.1 one after the other and serves each.
class LocalServer {
public:
    LocalServer() { FListener = ListenOnLoopback(FPort, 4); }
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
