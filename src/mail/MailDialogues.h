#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TIdTCPClient;
class TProtocolLog;

// The host name the client gives with HELO.
extern const char* const ClientHostName;
// The multipart boundary of every message with attachments.
extern const char* const MailBoundary;

// One file to attach: the name the part carries and the file to read.
struct TAttachmentFile {
    std::string Caption;
    std::string Path;
};

// What the sending tab holds, as typed.
struct TSendRequest {
    std::string Server;
    int Port = 25;
    bool Authenticate = true;
    std::string Login;
    std::string Password;
    std::string Sender;
    std::string Recipient;
    std::string Subject;
    std::string BodyText;  // lines separated by CR LF, no break after the last
    std::vector<TAttachmentFile> Attachments;
};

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

// The whole file, read to its end, or an empty string when it cannot be
// opened or is no regular file.
std::string ReadFileToString(const std::string& path);

// The largest raw text one fetched message may have.
constexpr std::size_t MaxFetchedMessageBytes = std::size_t{1} << 30;

// Checks the fields and opens every file to attach, then connects, sends
// the message and QUIT; the caller closes the connection afterwards, also on
// failure. Raises on a field holding a line break, a file that cannot be
// sent, a refused reply, a time-out or a broken line.
void RunSmtpDialogue(TIdTCPClient& client, const TSendRequest& request, TProtocolLog& log);

// Checks the fields, connects, logs in and retrieves every waiting message;
// each one is handed to onMail as soon as it is complete. A message whose
// raw text would pass maxMessageBytes raises EIdMessageTooLarge; the ones
// before it have been handed over. The caller closes the connection.
void RunPop3Dialogue(TIdTCPClient& client, const TFetchRequest& request, TProtocolLog& log,
                     const std::function<void(TFetchedMail&&)>& onMail,
                     std::size_t maxMessageBytes = MaxFetchedMessageBytes);
