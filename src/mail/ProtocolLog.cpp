#include "mail/ProtocolLog.h"

#include <cstring>

#include "net/IdRFCReply.h"

namespace {

// The end of the line that starts at start: the first CR or LF, or the end.
std::size_t LineEnd(std::string_view text, std::size_t start) {
    const char* begin = text.data() + start;
    const std::size_t rest = text.size() - start;
    const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', rest));
    const std::size_t upTo = lf != nullptr ? static_cast<std::size_t>(lf - begin) : rest;
    const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', upTo));
    return start + (cr != nullptr ? static_cast<std::size_t>(cr - begin) : upTo);
}

}  // namespace

// One line per line of the text, broken at CR, LF or CR LF. Split in
// place: an attachment's base64 text logs hundreds of thousands of lines,
// and a temporary list of them would double the memory.
void TProtocolLog::LogLines(std::string_view prefix, std::string_view text) {
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = LineEnd(text, start);
        line.assign(prefix).append(text.substr(start, end - start));
        AddLogLine(line);
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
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
