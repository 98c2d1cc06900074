#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mail/ProtocolLog.h"

// Keeps every protocol line the dialogues log, in order.
class RecordingLog : public TProtocolLog {
public:
    void AddLogLine(std::string_view line) override { Lines.emplace_back(line); }
    std::vector<std::string> Lines;
};
