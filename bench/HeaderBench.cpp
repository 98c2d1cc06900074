// Folding and unfolding long header lines, and decoding long subjects: the
// costs a message with a huge recipient list or subject puts on the reader
// and the writer.
#include <benchmark/benchmark.h>

#include <string>

#include "base/Exceptions.h"
#include "mime/IdCoderHeader.h"
#include "mime/IdEMailAddress.h"
#include "mime/IdHeaderList.h"

namespace {

// A To: value of about `bytes` bytes: named and bare mailboxes, some names quoted.
std::string LongRecipientList(std::size_t bytes) {
    std::string value;
    for (int i = 0; value.size() < bytes; ++i) {
        if (!value.empty()) value += ", ";
        const std::string n = std::to_string(i);
        switch (i % 3) {
            case 0:
                value += "Person " + n + " <person" + n + "@example.org>";
                break;
            case 1:
                value += "\"Lee, Ann " + n + "\" <ann.lee" + n + "@mail.example.com>";
                break;
            default:
                value += "user" + n + "@example.net";
                break;
        }
    }
    return value;
}

// A subject of `words` encoded words, Q and base64 by turns, with plain text between.
std::string LongEncodedSubject(int words) {
    std::string value = "Re: ";
    for (int i = 0; i < words; ++i) {
        value += i % 2 ? "=?windows-1251?B?z/Do4uXyLCDs6PAh?=" : "=?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=";
        value += " und ";
    }
    return value;
}

void BM_WrapHeaderLine(benchmark::State& state) {
    const std::string line = "To: " + LongRecipientList(static_cast<std::size_t>(state.range(0)));
    const TByteSet breakChars("\t ,");
    for (auto _ : state) {
        std::string wrapped = WrapHeaderLine(line, "\r\n ", breakChars, 78);
        benchmark::DoNotOptimize(wrapped.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_WrapHeaderLine)->Arg(1 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// Folding into list lines, then reading the value back unfolded.
void BM_HeaderListWriteAndRead(benchmark::State& state) {
    const std::string value = LongRecipientList(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        TIdHeaderList list;
        list.AppendLine("From: a@example.org");
        list.WriteValue("To", value);
        std::string back = list.ReadValue("To");
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * value.size()));
}
BENCHMARK(BM_HeaderListWriteAndRead)->Arg(100 << 10)->Unit(benchmark::kMicrosecond);

void BM_ParseAddressList(benchmark::State& state) {
    const std::string value = LongRecipientList(static_cast<std::size_t>(state.range(0)));
    TIdEMailAddressList list;
    for (auto _ : state) {
        list.ParseAddressList(value);
        benchmark::DoNotOptimize(list.ItemCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * value.size()));
}
BENCHMARK(BM_ParseAddressList)->Arg(100 << 10)->Unit(benchmark::kMicrosecond);

// Hostile 1 MB address values that once took seconds to minutes: runs of
// empty mailboxes, and one mailbox of many blank-separated words.
void BM_ParseHostileAddressList(benchmark::State& state) {
    std::string value;
    const std::string unit = state.range(0) == 0 ? " ;" : "a ";
    while (value.size() < (1u << 20)) value += unit;
    TIdEMailAddressList list;
    for (auto _ : state) {
        try {
            list.ParseAddressList(value);
        } catch (const Exception&) {
        }
        benchmark::DoNotOptimize(list.ItemCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * value.size()));
}
BENCHMARK(BM_ParseHostileAddressList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeEncodedWords(benchmark::State& state) {
    const std::string subject = LongEncodedSubject(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string decoded = DecodeEncodedWords(subject);
        benchmark::DoNotOptimize(decoded.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * subject.size()));
    state.counters["subject_bytes"] = static_cast<double>(subject.size());
}
BENCHMARK(BM_DecodeEncodedWords)->Arg(10)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_EncodeHeaderText(benchmark::State& state) {
    std::string subject;
    for (int i = 0; i < 2000; ++i)
        subject += i % 4 ? "Gr\xFC\xDF"
                           "e "
                         : "plain words ";
    for (auto _ : state) {
        std::string encoded = EncodeHeaderText(subject, {}, 'Q', TTransfer::bit8, "ISO-8859-1");
        benchmark::DoNotOptimize(encoded.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * subject.size()));
}
BENCHMARK(BM_EncodeHeaderText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
