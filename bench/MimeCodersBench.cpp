// Throughput of the content coders as the part readers and writers drive
// them: decoders fed one line per call, line encoders asked for one line's
// bytes per call, whole-text encoders over a big stream. Buffers are reused
// across iterations, so the figures measure the coders, not fresh pages.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "BenchSupport.h"
#include "ByteMixes.h"
#include "GMimeReference.h"
#include "base/Streams.h"
#include "base/Strings.h"
#include "mime/IdCoderMIME.h"
#include "mime/IdCoderQuotedPrintable.h"
#include "mime/IdCoderUUE.h"
#include "mime/IdCoderXXE.h"

namespace {

constexpr std::size_t PayloadBytes = 4u << 20;

std::string Payload() { return MixBytes(PayloadBytes); }

// German-looking mail text: mostly letters, some 8-bit letters, "=" and
// blanks at line ends now and then.
std::string MailText() {
    static const char* const Words[] = {
        "Gr\xFC\xDF"
        "e",
        "und",
        "der",
        "M\xE4rz",
        "Nachricht",
        "a=b",
        "Zeile",
        "f\xFCr",
        "ist",
        "Ende"};
    std::string text;
    std::size_t line = 0;
    for (std::size_t i = 0; text.size() < PayloadBytes; ++i) {
        const std::string_view word = Words[(i * 7 + i / 3) % 10];
        text += word;
        line += word.size() + 1;
        if (line > 60) {
            text += i % 5 == 0 ? " \r\n" : "\r\n";
            line = 0;
        } else {
            text += ' ';
        }
    }
    return text;
}

// The lines of an encoded text, views into it, without their line breaks.
std::vector<std::string_view> SplitAtCRLF(const std::string& text, bool keepBreak) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(text.data() + start, (keepBreak ? std::min(end + 2, text.size()) : end) - start);
        start = end + 2;
    }
    return lines;
}

template <class Lines>
double TotalLength(const Lines& lines) {
    double total = 0;
    for (auto line : lines) total += static_cast<double>(line.size());
    return total;
}

void RunDecoder(benchmark::State& state, TIdDecoder& decoder, const std::vector<std::string_view>& lines) {
    KeepFreedMemory();
    TMemoryStream out;
    for (auto _ : state) {
        out.SetSize(0);
        for (auto line : lines) decoder.DecodeToStream(line, out);
        benchmark::DoNotOptimize(out.Data().data());
    }
    ReportMBps(state, TotalLength(lines));
}

// Encoded text in 76-character lines, as a mail part carries it.
void BM_Base64Decode76(benchmark::State& state) {
    const std::string encoded = TIdEncoderMIME().EncodeText(Payload());
    std::vector<std::string_view> lines;
    for (std::size_t i = 0; i < encoded.size(); i += 76) lines.push_back(std::string_view(encoded).substr(i, 76));
    TIdDecoderMIME decoder;
    RunDecoder(state, decoder, lines);
}
BENCHMARK(BM_Base64Decode76)->Unit(benchmark::kMillisecond);

// Each line with its CR LF, as the MIME part reader hands it over.
void BM_QuotedPrintableDecode(benchmark::State& state) {
    TStringList textLines;
    textLines.SplitLines(MailText());
    std::string encoded;
    for (const auto& line : textLines) {
        encoded += TIdEncoder::EncodeOnce<TIdEncoderQuotedPrintable>(std::string(line) + "\r\n");
        if (encoded.ends_with('=')) encoded += "\r\n";
    }
    const auto lines = SplitAtCRLF(encoded, true);
    TIdDecoderQuotedPrintable decoder;
    RunDecoder(state, decoder, lines);
}
BENCHMARK(BM_QuotedPrintableDecode)->Unit(benchmark::kMillisecond);

// Russian text in the program's code page: every letter is an escape, so
// an "=" stands at every third byte. MB/s counts the encoded bytes read.
void BM_QuotedPrintableDecode8Bit(benchmark::State& state) {
    std::string text;
    for (std::size_t i = 0; text.size() < PayloadBytes; ++i) {
        text += "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0 \xF1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5 ";
        if (i % 3 == 2) text += "\r\n";
    }
    const std::string encoded = TIdEncoder::EncodeOnce<TIdEncoderQuotedPrintable>(text) + "\r\n";
    const auto lines = SplitAtCRLF(encoded, true);
    TIdDecoderQuotedPrintable decoder;
    RunDecoder(state, decoder, lines);
    // The same run counted in the bytes it gives back.
    state.counters["decoded MB/s"] = benchmark::Counter(
        static_cast<double>(text.size()) * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QuotedPrintableDecode8Bit)->Unit(benchmark::kMillisecond);

template <class TEncoder, class TDecoder>
void BM_LineDecode(benchmark::State& state) {
    const std::string payload = Payload();
    TMemoryStream source(payload);
    TEncoder encoder;
    std::string encoded;
    while (source.Position() < source.Size()) encoded += encoder.Encode(source, 45) + "\r\n";
    TDecoder decoder;
    RunDecoder(state, decoder, SplitAtCRLF(encoded, false));
}
BENCHMARK(BM_LineDecode<TIdEncoderUUE, TIdDecoderUUE>)->Name("BM_UUEDecode61")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineDecode<TIdEncoderXXE, TIdDecoderXXE>)->Name("BM_XXEDecode61")->Unit(benchmark::kMillisecond);

// The message encoders' pattern: one call per line of 57 (base64) or 45
// (UUE, XXE) bytes. The figure counts input bytes.
template <class TEncoder>
void LineEncode(benchmark::State& state, std::int32_t bytesPerLine) {
    KeepFreedMemory();
    TMemoryStream source(Payload());
    TEncoder encoder;
    for (auto _ : state) {
        source.SeekTo(0);
        std::size_t produced = 0;
        while (source.Position() < source.Size()) produced += encoder.Encode(source, bytesPerLine).size();
        benchmark::DoNotOptimize(produced);
    }
    ReportMBps(state, static_cast<double>(PayloadBytes));
}
void BM_Base64EncodeLines57(benchmark::State& state) { LineEncode<TIdEncoderMIME>(state, 57); }
void BM_UUEEncodeLines45(benchmark::State& state) { LineEncode<TIdEncoderUUE>(state, 45); }
void BM_XXEEncodeLines45(benchmark::State& state) { LineEncode<TIdEncoderXXE>(state, 45); }
BENCHMARK(BM_Base64EncodeLines57)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UUEEncodeLines45)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XXEEncodeLines45)->Unit(benchmark::kMillisecond);

// One call over the whole stream.
template <class TEncoder>
void WholeEncode(benchmark::State& state, const std::string& input) {
    KeepFreedMemory();
    TMemoryStream source(input);
    TEncoder encoder;
    for (auto _ : state) {
        source.SeekTo(0);
        std::string out = encoder.Encode(source, TIdEncoder::AllBytes);
        benchmark::DoNotOptimize(out.data());
    }
    ReportMBps(state, static_cast<double>(source.Size()));
}
void BM_Base64EncodeWhole(benchmark::State& state) { WholeEncode<TIdEncoderMIME>(state, Payload()); }
BENCHMARK(BM_Base64EncodeWhole)->Unit(benchmark::kMillisecond);

// Quoted-printable encoding, each row beside GMime's encoder on the same
// bytes (when GMime was found). Target: at most GMime's time.
//
// GMime is given each input in one call with fresh state, into one buffer of
// its worst-case size kept across iterations, as its interface lets a caller
// do; ours makes its string anew each time. Both take the same CR LF text:
// ours keeps CR LF as the line break, GMime writes LF.
#ifdef RQ_HAVE_GMIME
std::size_t GMimeQuotedPrintableEncode(const std::string& input, unsigned char* out) {
    int encodeState = -1;
    guint32 save = 0;
    return g_mime_encoding_quoted_encode_close(reinterpret_cast<const unsigned char*>(input.data()), input.size(), out,
                                               &encodeState, &save);
}

void GMimeWholeEncode(benchmark::State& state, const std::string& input) {
    KeepFreedMemory();
    std::vector<unsigned char> out(GMIME_QP_ENCODE_LEN(input.size()));
    for (auto _ : state) benchmark::DoNotOptimize(GMimeQuotedPrintableEncode(input, out.data()));
    ReportMBps(state, static_cast<double>(input.size()));
}
void GMime_QuotedPrintableEncodeText(benchmark::State& state) { GMimeWholeEncode(state, MailText()); }
void GMime_QuotedPrintableEncodeBinary(benchmark::State& state) { GMimeWholeEncode(state, Payload()); }
BENCHMARK(GMime_QuotedPrintableEncodeText)->Unit(benchmark::kMillisecond);
BENCHMARK(GMime_QuotedPrintableEncodeBinary)->Unit(benchmark::kMillisecond);
#endif

void BM_QuotedPrintableEncodeText(benchmark::State& state) {
    WholeEncode<TIdEncoderQuotedPrintable>(state, MailText());
}
void BM_QuotedPrintableEncodeBinary(benchmark::State& state) {
    WholeEncode<TIdEncoderQuotedPrintable>(state, Payload());
}
BENCHMARK(BM_QuotedPrintableEncodeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuotedPrintableEncodeBinary)->Unit(benchmark::kMillisecond);

// The message writer's pattern: one encoder made per text line, each line
// with its CR LF.
std::vector<std::string> MailTextLines() {
    TStringList lines;
    lines.SplitLines(MailText());
    std::vector<std::string> withBreaks;
    for (const auto& line : lines) withBreaks.push_back(std::string(line) + "\r\n");
    return withBreaks;
}

#ifdef RQ_HAVE_GMIME
void GMime_QuotedPrintableEncodeOncePerLine(benchmark::State& state) {
    KeepFreedMemory();
    const std::vector<std::string> lines = MailTextLines();
    std::size_t longest = 0;
    for (const auto& line : lines) longest = std::max(longest, line.size());
    std::vector<unsigned char> out(GMIME_QP_ENCODE_LEN(longest));
    for (auto _ : state) {
        std::size_t produced = 0;
        for (const auto& line : lines) produced += GMimeQuotedPrintableEncode(line, out.data());
        benchmark::DoNotOptimize(produced);
    }
    ReportMBps(state, TotalLength(lines));
}
BENCHMARK(GMime_QuotedPrintableEncodeOncePerLine)->Unit(benchmark::kMillisecond);
#endif

void BM_QuotedPrintableEncodeOncePerLine(benchmark::State& state) {
    KeepFreedMemory();
    const std::vector<std::string> lines = MailTextLines();
    for (auto _ : state) {
        std::size_t produced = 0;
        for (const auto& line : lines) produced += TIdEncoder::EncodeOnce<TIdEncoderQuotedPrintable>(line).size();
        benchmark::DoNotOptimize(produced);
    }
    ReportMBps(state, TotalLength(lines));
}
BENCHMARK(BM_QuotedPrintableEncodeOncePerLine)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksBesideGMime(
        argc, argv,
        {"BM_QuotedPrintableEncodeText", "BM_QuotedPrintableEncodeBinary", "BM_QuotedPrintableEncodeOncePerLine"});
}
