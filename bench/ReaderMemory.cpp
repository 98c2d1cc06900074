// Time and peak memory of reading a message with one 50 MB base64
// attachment (whole read, temporary file included), against the same
// message read by Python's email package in the same run. Target: under
// 0.3 s, peak memory under twice the stored message.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "MessageBuilder.h"
#include "MessageDump.h"
#include "ResidentMemory.h"
#include "base/FileUtils.h"
#include "base/ViewStream.h"
#include "mime/IdMessage.h"

namespace {

double ReadSeconds(TIdMessage& message, const std::string& raw) {
    const auto start = std::chrono::steady_clock::now();
    TViewStream stream(raw);
    message.ParseFromStream(stream, false);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    const std::string emlPath = NewTempFileName();
    std::string raw;
    {
        // Only the stored form stays in memory, as in the window's row.
        const std::string eml = MessageWithBase64Attachment(50u << 20);
        std::ofstream(emlPath, std::ios::binary) << eml;
        raw = EmlToRawMessage(eml);
    }
    const double messageMB = static_cast<double>(raw.size()) / (1024.0 * 1024.0);

    TIdMessage message;
    const double before = ResidentMB();
    ResetPeak();
    const double first = ReadSeconds(message, raw);
    const double peak = PeakResidentMB();
    std::vector<double> times = {first};
    for (int i = 0; i < 4; ++i) times.push_back(ReadSeconds(message, raw));
    std::sort(times.begin(), times.end());

    std::printf("stored message: %.1f MB (attachment 50 MB)\n", messageMB);
    std::printf("ravenquill  read: best %.3f s, median %.3f s, first %.3f s\n", times.front(), times[2], first);
    std::printf("ravenquill  peak resident during the read: %.1f MB (%.1f MB before; %.2fx the message)\n", peak,
                before, peak / messageMB);

    std::string line;
    const std::string command = std::string("python3 '") + RQ_PYTHON_EMAIL_SCRIPT + "' '" + emlPath + "'";
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) line += buffer;
        ::pclose(pipe);
    }
    double pySeconds = 0, pyPeak = 0;
    if (std::sscanf(line.c_str(), "%lf %lf", &pySeconds, &pyPeak) == 2)
        std::printf("python email read: %.3f s, peak resident %.1f MB (same message, same run)\n", pySeconds, pyPeak);
    else
        std::printf("python email read: not measured (%s)\n", line.c_str());
    std::printf("fastest C library: not measured (no C mail library on this machine; none fetched)\n");
    ::unlink(emlPath.c_str());
    return 0;
}
