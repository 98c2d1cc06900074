#pragma once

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

// Checks the fields and opens every file to attach, then connects, sends
// the message and QUIT; the caller closes the connection afterwards, also on
// failure. Raises on a field holding a line break, a file that cannot be
// sent, a refused reply, a time-out or a broken line.
void RunSmtpDialogue(TIdTCPClient& client, const TSendRequest& request, TProtocolLog& log);
