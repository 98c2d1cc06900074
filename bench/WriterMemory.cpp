// Time and peak memory of writing a message with one 50 MB attachment to a
// memory stream (the attachment is read from its file and base64-encoded in
// pieces), against Python's email package writing the same message
// (email.message + BytesGenerator) in the same run. Target: under 0.25 s,
// peak memory under 2.5 times the attachment.
//
// The writer tells the destination about how much it will write, so a memory
// stream takes its room once instead of doubling and copying (a last copy
// would hold the old and the new block at once). The peak is measured into
// a fresh stream, and into one its caller sized first. The writer
// itself holds one block of the file (256 KiB) and the connection's write
// buffer (64 KiB). Fresh pages cost a fault per 4 KiB on this kind of
// virtual machine, so the first run is shown apart from the best and median
// of later runs, which reuse the memory as a program that writes again and
// again would.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ResidentMemory.h"
#include "ScratchFile.h"
#include "WriterSupport.h"
#include "base/Streams.h"
#include "mime/IdMessage.h"
#include "mime/IdMessageWriter.h"

namespace {

constexpr std::size_t AttachmentBytes = 50u << 20;

struct TRun {
    double seconds;
    std::size_t size;
};

// presize: give the stream this many bytes first, cut it to what was
// written after.
TRun WriteOnce(TIdMessage& message, std::size_t presize = 0) {
    const auto start = std::chrono::steady_clock::now();
    TMemoryStream out;
    if (presize > 0) out.SetSize(static_cast<std::int64_t>(presize));
    WriteMessageToStream(message, out);
    out.SetSize(out.Position());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {seconds, static_cast<std::size_t>(out.Size())};
}

// The same number of bytes written into a fresh memory stream in the
// connection's 64 KiB pieces, without any writer: what the destination
// alone costs in fresh pages.
double FillSeconds(std::size_t size) {
    const std::string piece(64 * 1024, 'x');
    const auto start = std::chrono::steady_clock::now();
    TMemoryStream out;
    for (std::size_t done = 0; done < size; done += piece.size())
        out.WriteBuffer(piece.data(), std::min(piece.size(), size - done));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    const TScratchFile attachment = TScratchFile::OfSize(AttachmentBytes);
    const double attachmentMB = AttachmentBytes / (1024.0 * 1024.0);

    TIdMessage message;
    message.From.SetText("ann@example.org");
    message.Recipients.ParseAddressList("bob@example.org");
    message.Subject = "Big attachment";
    message.Body.AppendLine("See the attachment.");
    message.Parts.AddAttachment(attachment.Path).FileName = "big.bin";

    const double before = ResidentMB();
    ResetPeak();
    const TRun first = WriteOnce(message);
    const double peak = PeakResidentMB();
    ResetPeak();
    const TRun presized = WriteOnce(message, first.size + (1u << 20));
    const double presizedPeak = PeakResidentMB();
    const double fill = FillSeconds(first.size);

    KeepFreedMemory();
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) times.push_back(WriteOnce(message).seconds);
    std::sort(times.begin(), times.end());

    std::printf("attachment: %.1f MB in a file; written message: %.1f MB\n", attachmentMB, first.size / 1048576.0);
    std::printf("ravenquill  write: best %.3f s, median %.3f s (memory reused); first %.3f s (fresh pages)\n",
                times.front(), times[2], first.seconds);
    std::printf("memory stream alone, filled with as many bytes in 64 KiB pieces: %.3f s (fresh pages)\n", fill);
    std::printf("ravenquill  peak resident, fresh stream: %.1f MB (%.1f MB before; %.2fx the attachment)\n", peak,
                before, peak / attachmentMB);
    std::printf("ravenquill  peak resident, stream given its size: %.1f MB (%.2fx the attachment; %.3f s)\n",
                presizedPeak, presizedPeak / attachmentMB, presized.seconds);

    std::string line;
    const std::string command = std::string("python3 '") + RQ_PYTHON_EMAIL_WRITE_SCRIPT + "' '" + attachment.Path + "'";
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) line += buffer;
        ::pclose(pipe);
    }
    double pySeconds = 0, pyPeak = 0, pySize = 0;
    if (std::sscanf(line.c_str(), "%lf %lf %lf", &pySeconds, &pyPeak, &pySize) == 3)
        std::printf("python email write: %.3f s, peak resident %.1f MB, written %.1f MB (same message, same run)\n",
                    pySeconds, pyPeak, pySize / 1048576.0);
    else
        std::printf("python email write: not measured (%s)\n", line.c_str());
    return 0;
}
