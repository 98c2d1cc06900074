#pragma once

#include <string>
#include <string_view>

class TIdRFCReply;

// Where the dialogues write their protocol lines: "> " for what is sent,
// "< " for accepted replies. The work log window implements AddLogLine.
class TProtocolLog {
public:
    virtual ~TProtocolLog() = default;
    // Appends one line to the log.
    virtual void AddLogLine(std::string_view line) = 0;
    // One "> " line per line of the text (broken at CR, LF or CR LF; a final
    // break adds no line, an empty text logs nothing).
    void LogCommand(std::string_view text);
    // One "< " line per line of the reply, as the record holds them; a bare
    // CR inside a line breaks it, as in LogCommand.
    void LogReply(const TIdRFCReply& reply);

private:
    void LogLines(std::string_view prefix, std::string_view text);
};
