#pragma once

#include <cstddef>
#include <functional>
#include <string>

class TIdTCPClient;
class TProtocolLog;

// What the receiving tab holds, as typed.
struct TFetchRequest {
    std::string Server;
    int Port = 110;
    std::string Login;
    std::string Password;
};

// One fetched message: the values of its last "From:", "To:" and "Subject:"
// lines and its raw text (every line + CR LF, ending with "." CR LF).
struct TFetchedMail {
    std::string From;
    std::string To;
    std::string Subject;
    std::string RawText;
};

// The largest raw text one fetched message may have.
constexpr std::size_t MaxFetchedMessageBytes = std::size_t{1} << 30;

// Checks the fields, connects, logs in and retrieves every waiting message;
// each one is handed to onMail as soon as it is complete. A message whose
// raw text would pass maxMessageBytes raises EIdMessageTooLarge; the ones
// before it have been handed over. The caller closes the connection.
void RunPop3Dialogue(TIdTCPClient& client, const TFetchRequest& request, TProtocolLog& log,
                     const std::function<void(TFetchedMail&&)>& onMail,
                     std::size_t maxMessageBytes = MaxFetchedMessageBytes);
