/*
 * Runs a scripted peer on a loopback socket in a thread of its own, for driving the program's TCP
 * clients in tests. The constructor binds the listener before starting the thread, so Port() is
 * valid at once and a client that connects early waits in the backlog. Run accepts one connection,
 * plays the steps in order and appends everything it reads to FReceived. Received joins the thread
 * before returning that buffer, so callers only see it once the server is done. The remaining
 * helpers build step lists and connect clients.
 */
#include "ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "net/IdTCPClient.h"

// Binding port 0 of the zeroed address lets the system choose a free port, which getsockname then
// reads back into port.
int ListenOnLoopback(int& port, int backlog) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) throw std::runtime_error("socket");
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, backlog) != 0)
        throw std::runtime_error("bind/listen");
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return s;
}

namespace {

// Retries after a signal interruption and gives up quietly on an error or a zero-byte send.
// MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE.
void SendAll(int s, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::send(s, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

ScriptedServer::ScriptedServer(std::vector<Step> script) {
    FListener = ListenOnLoopback(FPort);
    FThread = std::thread([this, s = std::move(script)]() mutable { Run(std::move(s)); });
}

ScriptedServer::~ScriptedServer() {
    if (FThread.joinable()) {
        // Unblock an accept() that no client will ever satisfy.
        ::shutdown(FListener, SHUT_RDWR);
        FThread.join();
    }
    ::close(FListener);
}

void ScriptedServer::Run(std::vector<Step> script) {
    // A failed accept, as after the destructor's shutdown, ends the dialogue with nothing
    // recorded.
    const int c = ::accept(FListener, nullptr, nullptr);
    if (c < 0) return;
    // scanned marks where the bytes after the last awaited line or text begin, so each wait looks
    // only at what is new.
    std::size_t scanned = 0;
    char chunk[65536];
    auto readMore = [&]() {
        const auto n = ::recv(c, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        FReceived.append(chunk, static_cast<std::size_t>(n));
        return true;
    };
    bool open = true;
    for (const auto& step : script) {
        if (step.kind == Step::SendBytes) {
            SendAll(c, step.bytes);
        } else if (step.kind == Step::AwaitLine) {
            std::size_t lf;
            while ((lf = FReceived.find('\n', scanned)) == std::string::npos)
                if (!readMore()) break;
            // If the client closed before sending a full line, the wait ends at what came, and
            // later waits see nothing new.
            scanned = lf == std::string::npos ? FReceived.size() : lf + 1;
        } else if (step.kind == Step::AwaitBytes) {
            // Each search starts where the one before could not have found it.
            std::size_t from = scanned;
            std::size_t at;
            while ((at = FReceived.find(step.bytes, from)) == std::string::npos) {
                // Only the last size-1 bytes are searched again. For a 5-byte text with 100 bytes
                // received, the next search starts at 96, so a match split across two reads is
                // still found.
                from = std::max(from, FReceived.size() - std::min(FReceived.size(), step.bytes.size() - 1));
                if (!readMore()) break;
            }
            scanned = at == std::string::npos ? FReceived.size() : at + step.bytes.size();
        } else if (step.kind == Step::PauseMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
        } else {
            open = false;
            break;
        }
    }
    // After a CloseNow step the socket is closed without draining it; otherwise the server reads
    // until the client closes.
    if (open)
        while (readMore()) {
        }
    ::close(c);
}

const std::string& ScriptedServer::Received() {
    // Joining first means the thread no longer writes FReceived; a second call finds the thread
    // already joined and returns at once.
    if (FThread.joinable()) FThread.join();
    return FReceived;
}

std::vector<std::string> ScriptedServer::ReceivedLines() {
    const std::string& all = Received();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A trailing CR LF adds no empty last line.
    while (start < all.size()) {
        const auto end = all.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(all.substr(start));
            break;
        }
        lines.push_back(all.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The system picked the port as free; the listener is closed at once, so nothing listens there
// afterwards.
int UnusedLocalPort() {
    int port = 0;
    const int s = ListenOnLoopback(port);
    ::close(s);
    return port;
}

// For replies a, b and c the script is: send a, await a line, send b, await a line, send c.
std::vector<ScriptedServer::Step> ScriptedServer::Replies(const std::vector<std::string>& replies) {
    std::vector<Step> script;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        if (i > 0) script.push_back(Await());
        script.push_back(Send(replies[i]));
    }
    return script;
}

// For "ab" with a gap of 10 the script is: send "a", pause 10 ms, send "b".
std::vector<ScriptedServer::Step> ScriptedServer::Dribble(const std::string& bytes, int gapMs) {
    std::vector<Step> script;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) script.push_back(Pause(gapMs));
        script.push_back(Send(bytes.substr(i, 1)));
    }
    return script;
}

std::vector<ScriptedServer::Step> ScriptedServer::Paced(const std::string& piece, int times, int gapMs) {
    std::vector<Step> script;
    for (int i = 0; i < times; ++i) {
        if (i > 0) script.push_back(Pause(gapMs));
        script.push_back(Send(piece));
    }
    return script;
}

// Uses the IPv4 loopback address, where ListenOnLoopback binds.
void ConnectTo(TIdTCPClient& client, int port) {
    client.Host = "127.0.0.1";
    client.Port = port;
    client.OpenConnection();
}

std::unique_ptr<TIdTCPClient> ConnectedClient(int port) {
    auto client = std::make_unique<TIdTCPClient>();
    ConnectTo(*client, port);
    return client;
}
