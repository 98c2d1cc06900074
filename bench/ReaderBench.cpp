// Reading stored messages through TIdMessage::ParseFromStream, whole reads
// with their temporary files, as the window does when a row is selected.
// Targets: a 50 MB base64 attachment under 0.3 s, 2000 small parts under
// 0.05 s, a 20 MB quoted-printable body under 0.15 s and at most 0.8 times
// GMime's time for the same read (its row beside it, when GMime was found);
// 10,000 one-line attachments read and freed under 1 s.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchSupport.h"
#include "GMimeReference.h"
#include "MessageBuilder.h"
#include "MessageDump.h"
#include "base/Exceptions.h"
#include "base/ViewStream.h"
#include "mime/IdMessage.h"

namespace {

// With freeEachMessage false one message object serves every read, as the window
// keeps one. With freeEachMessage true each read makes its message anew and
// frees it, attachment files and all; a read that fails (a message past the
// part limit) still counts, with what it had read.
void ReadRepeatedly(benchmark::State& state, const std::string& raw, bool freeEachMessage = false) {
    KeepFreedMemory();
    auto kept = std::make_unique<TIdMessage>();
    for (auto _ : state) {
        if (freeEachMessage) kept = std::make_unique<TIdMessage>();
        TViewStream stream(raw);
        try {
            kept->ParseFromStream(stream, false);
        } catch (const EIdException&) {
            state.counters["failed"] = 1;
        }
        benchmark::DoNotOptimize(kept->Parts.Count());
    }
    state.counters["parts"] = kept->Parts.Count();
    ReportMBps(state, static_cast<double>(raw.size()));
}

void BM_Read50MBBase64Attachment(benchmark::State& state) {
    static const std::string raw = EmlToRawMessage(MessageWithBase64Attachment(50u << 20));
    ReadRepeatedly(state, raw);
}

void BM_Read2000SmallTextParts(benchmark::State& state) {
    static const std::string raw = EmlToRawMessage(MessageWithSmallParts(2000, 0));
    ReadRepeatedly(state, raw);
}

void BM_Read2000SmallPartsEveryFourthAFile(benchmark::State& state) {
    static const std::string raw = EmlToRawMessage(MessageWithSmallParts(2000, 4));
    ReadRepeatedly(state, raw);
}

void BM_Read20MBQuotedPrintableBody(benchmark::State& state) {
    static const std::string raw = EmlToRawMessage(MessageWithQuotedPrintableBody(20u << 20));
    ReadRepeatedly(state, raw);
}

#ifdef RQ_HAVE_GMIME
// The same read by GMime. Ours reads the stored form: it undoes the dot
// stuffing, reads the header, decodes the quoted-printable text and cuts it
// into lines of one text part. GMime has no step for dot stuffing, so it is
// given the message as it stands before stuffing, with the same CR LF line
// breaks: it parses that from memory into a message (its default, which
// keeps the content as a reference into the source) and decodes the text
// part's content into one buffer in memory, kept across iterations as ours
// keeps its message object.
void GMime_Read20MBQuotedPrintableBody(benchmark::State& state) {
    KeepFreedMemory();
    std::string eml;
    for (char c : MessageWithQuotedPrintableBody(20u << 20)) {
        if (c == '\n') eml += '\r';
        eml += c;
    }
    GByteArray* source = g_byte_array_sized_new(static_cast<guint>(eml.size()));
    g_byte_array_append(source, reinterpret_cast<const guint8*>(eml.data()), static_cast<guint>(eml.size()));
    GByteArray* decoded = g_byte_array_new();
    // A memory stream over bytes the caller keeps.
    const auto streamOver = [](GByteArray* bytes) {
        TGObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(bytes));
        g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
        return stream;
    };
    for (auto _ : state) {
        g_byte_array_set_size(decoded, 0);
        const auto input = streamOver(source);
        const TGObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(input.get()));
        const TGObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
        GMimeObject* text = message ? g_mime_message_get_mime_part(message.get()) : nullptr;
        if (text == nullptr || !GMIME_IS_PART(text)) {
            state.SkipWithError("GMime read no text part");
            break;
        }
        const auto output = streamOver(decoded);
        g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(text)), output.get());
        benchmark::DoNotOptimize(decoded->data);
    }
    state.counters["decoded MB"] = static_cast<double>(decoded->len) / 1e6;
    ReportMBps(state, static_cast<double>(eml.size()));
    g_byte_array_unref(decoded);
    g_byte_array_unref(source);
}
#endif

// Attachments are files in the temporary folder: these reads free every
// message they make. Target: 10,000 one-line attachments read and freed in
// under 1 s. The 200,000-part message (21 MB) ends at the part after the
// 10,000th; its time includes freeing those 10,000 files.
void BM_ReadAndFree10000OneLineAttachments(benchmark::State& state) {
    static const std::string raw = EmlToRawMessage(MessageWithSmallParts(10000, 1));
    ReadRepeatedly(state, raw, true);
}

void BM_ReadAndFree200000OneLineAttachments(benchmark::State& state) {
    static const std::string raw = EmlToRawMessage(MessageWithSmallParts(200000, 1));
    ReadRepeatedly(state, raw, true);
}

// A hostile message: every section opens a multipart of its own, 100,000
// levels deep. The time per level must not grow with the depth.
std::string DeeplyNestedMessage(int depth) {
    std::string eml = "From: a@b\r\nContent-Type: multipart/mixed; boundary=b0\r\n\r\n";
    for (int level = 0; level < depth; ++level) {
        eml += "--b" + std::to_string(level) + "\r\nContent-Type: multipart/mixed; boundary=b" +
               std::to_string(level + 1) + "\r\n\r\n";
    }
    return eml + "text\r\n";
}

void BM_Read100000NestedMultiparts(benchmark::State& state) {
    static const std::string raw = EmlToRawMessage(DeeplyNestedMessage(100000));
    ReadRepeatedly(state, raw);
}

BENCHMARK(BM_Read50MBBase64Attachment)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Read2000SmallTextParts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read2000SmallPartsEveryFourthAFile)->Unit(benchmark::kMillisecond);
#ifdef RQ_HAVE_GMIME
BENCHMARK(GMime_Read20MBQuotedPrintableBody)->Unit(benchmark::kMillisecond)->MinTime(2);
#endif
BENCHMARK(BM_Read20MBQuotedPrintableBody)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Read100000NestedMultiparts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndFree10000OneLineAttachments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndFree200000OneLineAttachments)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksBesideGMime(argc, argv, {"BM_Read20MBQuotedPrintableBody"}); }
