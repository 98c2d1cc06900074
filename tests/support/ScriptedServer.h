#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

// A one-connection server on 127.0.0.1 that plays a dialogue: it sends what
// the script says, waits for the client's lines where the script says, and
// records every byte the client sent. Once the script is done it keeps
// reading until the client closes (unless the script closed first).
class ScriptedServer {
public:
    struct Step {
        enum Kind { SendBytes, AwaitLine, AwaitBytes, CloseNow, PauseMs } kind;
        std::string bytes;
        int ms = 0;
    };
    static Step Send(std::string bytes) { return {Step::SendBytes, std::move(bytes)}; }
    static Step Await() { return {Step::AwaitLine, {}}; }
    // Reads until text has come (after what earlier steps waited for).
    static Step AwaitText(std::string text) { return {Step::AwaitBytes, std::move(text)}; }
    static Step Close() { return {Step::CloseNow, {}}; }
    // Neither reads nor sends for a while: a server that stopped listening.
    static Step Pause(int ms) { return {Step::PauseMs, {}, ms}; }
    // The first reply at once, then each next one after a line from the
    // client (a mail server's dialogue: greeting, then a reply a command).
    static std::vector<Step> Replies(const std::vector<std::string>& replies);
    // The bytes one at a time, gapMs apart: a server that keeps each wait
    // short and the whole answer long.
    static std::vector<Step> Dribble(const std::string& bytes, int gapMs);
    // The piece times over, gapMs apart: a slow line that keeps moving.
    static std::vector<Step> Paced(const std::string& piece, int times, int gapMs);

    explicit ScriptedServer(std::vector<Step> script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int Port() const { return FPort; }
    // Waits for the dialogue to end, then gives what the client sent.
    const std::string& Received();
    // The received bytes split at CR LF (a final unterminated piece kept).
    std::vector<std::string> ReceivedLines();

private:
    void Run(std::vector<Step> script);

    int FListener = -1;
    int FPort = 0;
    std::string FReceived;
    std::thread FThread;
};

// A socket listening on 127.0.0.1 at a free port, which is stored in port.
int ListenOnLoopback(int& port, int backlog = 1);

// A free port on 127.0.0.1 where nothing listens (for refused connections).
int UnusedLocalPort();

class TIdTCPClient;
// Opens the client's connection to port on 127.0.0.1.
void ConnectTo(TIdTCPClient& client, int port);
std::unique_ptr<TIdTCPClient> ConnectedClient(int port);
