// Time and peak memory of reading one big message (whole read, temporary
// file included), against the same message read by Python's email package
// in the same run. Each message is measured in a child process of its own,
// so one case's freed memory does not count in the next one's peak.
// Targets: a 50 MB base64 attachment under 0.3 s, peak memory under twice
// the stored message; a 20 MB quoted-printable text body at a peak no more
// than the message plus its decoded text plus 10%.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "MessageBuilder.h"
#include "MessageDump.h"
#include "ResidentMemory.h"
#include "base/FileUtils.h"
#include "base/ViewStream.h"
#include "mime/IdMessage.h"

namespace {

double MB(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

double ReadSeconds(TIdMessage& message, const std::string& raw) {
    const auto start = std::chrono::steady_clock::now();
    TViewStream stream(raw);
    message.ParseFromStream(stream, false);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bytes of decoded text the message holds, line breaks counted.
std::size_t DecodedTextBytes(const TIdMessage& message) {
    std::size_t bytes = 0;
    for (const auto& part : message.Parts)
        if (const auto* text = dynamic_cast<const TIdText*>(part.get()))
            for (const auto& line : text->Body) bytes += line.size() + 2;
    return bytes;
}

void ComparePython(const std::string& emlPath) {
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
}

struct TMemoryCase {
    const char* Name;
    std::function<std::string()> MakeEml;
    // What the peak over the process's start is held against, in MB.
    std::function<double(double messageMB, double decodedMB)> AllowedPeak;
    const char* TargetText;
};

void Measure(const TMemoryCase& c) {
    const double base = ResidentMB();
    const std::string emlPath = NewTempFileName();
    std::string raw;
    {
        // Only the stored form stays in memory, as in the window's row.
        const std::string eml = c.MakeEml();
        std::ofstream(emlPath, std::ios::binary) << eml;
        raw = EmlToRawMessage(eml);
    }
    ::malloc_trim(0);
    const double messageMB = MB(raw.size());

    TIdMessage message;
    const double before = ResidentMB();
    ResetPeak();
    const double first = ReadSeconds(message, raw);
    const double peak = PeakResidentMB() - base;
    const double decodedMB = MB(DecodedTextBytes(message));
    std::vector<double> times = {first};
    for (int i = 0; i < 4; ++i) times.push_back(ReadSeconds(message, raw));
    std::sort(times.begin(), times.end());

    std::printf("== %s\n", c.Name);
    std::printf("stored message: %.1f MB, decoded text %.1f MB\n", messageMB, decodedMB);
    std::printf("ravenquill  read: best %.3f s, median %.3f s, first %.3f s\n", times.front(), times[2], first);
    std::printf(
        "ravenquill  peak resident over the process's start: %.1f MB (%.1f MB with the message held before "
        "the read; %.2fx the message)\n",
        peak, before - base, peak / messageMB);
    std::printf("target: peak at most %.1f MB (%s): %s\n", c.AllowedPeak(messageMB, decodedMB), c.TargetText,
                peak <= c.AllowedPeak(messageMB, decodedMB) ? "met" : "MISSED");
    ComparePython(emlPath);
    ::unlink(emlPath.c_str());
}

}  // namespace

int main() {
    const TMemoryCase cases[] = {
        {"one 50 MB base64 attachment", [] { return MessageWithBase64Attachment(50u << 20); },
         [](double message, double) { return 2 * message; }, "twice the message"},
        {"a 20 MB quoted-printable text body", [] { return MessageWithQuotedPrintableBody(20u << 20); },
         [](double message, double decoded) { return 1.1 * (message + decoded); },
         "the message plus its decoded text plus 10%"},
    };
    for (const auto& c : cases) {
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0) {
            Measure(c);
            std::fflush(stdout);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    std::printf("GMime's memory: not measured here (its speed stands beside ours in bench_mime_reader)\n");
    return 0;
}
