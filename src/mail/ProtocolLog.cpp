#include "mail/ProtocolLog.h"

#include "base/LineBreaks.h"
#include "net/IdRFCReply.h"

// One line per line of the text, broken at CR, LF or CR LF. Split in
// place: an attachment's base64 text logs hundreds of thousands of lines,
// and a temporary list of them would double the memory.
void TProtocolLog::LogLines(std::string_view prefix, std::string_view text) {
    std::string line;
    ForEachLine(text, [&](std::string_view part) {
        line.assign(prefix).append(part);
        AddLogLine(line);
    });
}

void TProtocolLog::LogCommand(std::string_view text) { LogLines("> ", text); }

// A reply line may hold a bare CR; logged as one line it would let a server
// forge lines of its own in the saved log, so it is broken as a command is.
// An empty reply line still shows.
void TProtocolLog::LogReply(const TIdRFCReply& reply) {
    for (const auto& replyLine : reply.Text()) {
        if (replyLine.empty())
            AddLogLine("< ");
        else
            LogLines("< ", replyLine);
    }
}
