// Time and peak memory of reading one big message (whole read, temporary
// file included), against the same message read by Python's email package
// in the same run. Each message is measured in a child process of its own,
// so one case's freed memory does not count in the next one's peak.
// Targets: a 50 MB base64 attachment under 0.3 s, peak memory under twice
// the stored message; a 20 MB quoted-printable text body at a peak no more
// than the message plus its decoded text plus 10%. A message of twenty text
// parts each a little past one, two or four huge pages peaks no more than
// 5% above the same read with transparent huge pages off, measured beside
// it in the same run: room a part's lines never fill must not stay
// resident in each part.
#include <malloc.h>
#include <sys/prctl.h>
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

#include "ChildProcess.h"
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

struct TPartsCase {
    int Count;
    double PartMiB;
};

// The read's peak over the child process's start and its time, as "peak
// seconds message-MB"; the message is made in the child, so its peak holds
// the message as the window's row holds it.
std::string ReadInChild(const TPartsCase& c, bool hugePagesOff) {
    return OutputOfChild([&c, hugePagesOff] {
        if (hugePagesOff && ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) return std::string("prctl failed");
        const double base = ResidentMB();
        const std::string raw =
            EmlToRawMessage(MessageWithTextParts(c.Count, static_cast<std::size_t>(c.PartMiB * (1 << 20))));
        ::malloc_trim(0);
        ResetPeak();
        TIdMessage message;
        const double seconds = ReadSeconds(message, raw);
        const double peak = PeakResidentMB() - base;
        char figures[96];
        std::snprintf(figures, sizeof figures, "%f %f %f", peak, seconds, MB(raw.size()));
        return std::string(figures);
    });
}

void CompareWithoutHugePages(const TPartsCase& c) {
    constexpr double Allowed = 1.05;
    const std::string with = ReadInChild(c, false);
    const std::string without = ReadInChild(c, true);
    double peak = 0, seconds = 0, messageMB = 0, peakOff = 0, secondsOff = 0;
    std::printf("== %d text parts of %.1f MiB each\n", c.Count, c.PartMiB);
    if (std::sscanf(with.c_str(), "%lf %lf %lf", &peak, &seconds, &messageMB) != 3 ||
        std::sscanf(without.c_str(), "%lf %lf", &peakOff, &secondsOff) != 2) {
        std::printf("not measured (%s; %s)\n", with.c_str(), without.c_str());
        return;
    }
    std::printf("stored message: %.1f MB\n", messageMB);
    std::printf("ravenquill  read: %.3f s; with huge pages off %.3f s (same read, same run)\n", seconds, secondsOff);
    std::printf(
        "ravenquill  peak resident over the process's start: %.1f MB (%.2fx the message); with huge pages off "
        "%.1f MB: ratio %.2f\n",
        peak, peak / messageMB, peakOff, peak / peakOff);
    std::printf("target: ratio at most %.2f: %s\n", Allowed, peak <= Allowed * peakOff ? "met" : "MISSED");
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
    // Lines of parts just over one, two and four huge pages (2 MiB).
    for (const double partMiB : {2.2, 4.2, 8.2}) CompareWithoutHugePages({20, partMiB});
    std::printf("GMime's memory: not measured here (its speed stands beside ours in bench_mime_reader)\n");
    return 0;
}
