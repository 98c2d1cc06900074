#include "ProtocolLog.h"

#include "IdRFCReply.h"

void TProtocolLog::LogCommand(std::string_view text) {
    // Split in place: an attachment's base64 text logs hundreds of thousands
    // of lines, and a temporary list of them would double the memory.
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        line.assign("> ").append(text.substr(start, end - start));
        AddLogLine(line);
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
}

void TProtocolLog::LogReply(const TIdRFCReply& reply) {
    std::string line;
    for (const auto& replyLine : reply.Text()) {
        line.assign("< ").append(replyLine);
        AddLogLine(line);
    }
}
