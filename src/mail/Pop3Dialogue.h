#pragma once

#include <cstddef>
#include <cstdint>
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

// What one fetch takes in at most: every row stays in memory, and the
// server alone decides how many messages it announces and how big they are.
struct TFetchLimits {
    std::size_t MessageBytes = std::size_t{1} << 30;  // one message's raw text
    std::size_t TotalBytes = std::size_t{2} << 30;    // the raw texts of one fetch together
    std::int64_t MessageCount = 1000000;              // the count the server may announce
};

// Checks the fields, connects, logs in and retrieves every waiting message;
// each one is handed to onMail as soon as it is complete. A count above the
// limit raises EIdTooManyMessages before any message is retrieved; a message
// whose raw text would pass its limit, or take the fetch past its total,
// raises EIdMessageTooLarge, and the ones before it have been handed over.
// The caller closes the connection.
void RunPop3Dialogue(TIdTCPClient& client, const TFetchRequest& request, TProtocolLog& log,
                     const std::function<void(TFetchedMail&&)>& onMail, const TFetchLimits& limits = {});
