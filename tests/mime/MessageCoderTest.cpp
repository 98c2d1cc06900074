/*
 * These tests check the coder registries and the base message decoder. A decoder list asks its
 * probes in registration order and returns the first decoder any probe makes, or null. An encoder
 * list finds the first entry whose name matches without regard to case and raises otherwise.
 * Start-up registration is checked for count, order and types. TMarkDecoder keeps a probe's mark
 * in PartFileName, and each TPrefixProbe appends its mark to a shared vector, so a test can see
 * which probes were asked and which one answered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExpectRaises.h"
#include "mime/IdMessage.h"
#include "mime/IdMessageCoder.h"
#include "mime/IdMessageCoderMIME.h"
#include "mime/IdMessageCoderStartUp.h"
#include "mime/IdMessageCoderUUE.h"
#include "mime/IdMessageCoderXXE.h"

namespace {

// A decoder that only marks which probe made it.
class TMarkDecoder : public TIdMessageDecoder {
public:
    // The mark is stored in PartFileName, which lets a test tell which probe made the decoder.
    // DecodePartBody returns no next decoder.
    TMarkDecoder(TIdMessage& owner, std::string mark) : TIdMessageDecoder(owner) { PartFileName = std::move(mark); }
    std::unique_ptr<TIdMessageDecoder> DecodePartBody(TStream&, bool&) override { return nullptr; }
};

// Answers lines that begin with its prefix and records every line it is asked.
class TPrefixProbe : public TIdMessageDecoderInfo {
public:
    TPrefixProbe(std::string prefix, std::string mark, std::vector<std::string>* asked)
        : FPrefix(std::move(prefix)), FMark(std::move(mark)), FAsked(asked) {}
    // The mark is recorded before the prefix check, so a probe that declines still shows as asked.
    // rfind at position 0 tests for a prefix.
    std::unique_ptr<TIdMessageDecoder> ProbeLine(TIdMessage& message, const std::string& line) override {
        FAsked->push_back(FMark);
        if (line.rfind(FPrefix, 0) != 0) return nullptr;
        return std::make_unique<TMarkDecoder>(message, FMark);
    }

private:
    std::string FPrefix, FMark;
    std::vector<std::string>* FAsked;
};

// "xy" matches the first two probes but only the first is asked, so the search stops at the first
// answer. Two entries may share the name "A".
TEST(MessageDecoderList, AsksProbesInRegistrationOrderAndTheFirstAnswerWins) {
    TIdMessage message;
    std::vector<std::string> asked;
    TIdMessageDecoderList list;
    list.Add("A", std::make_unique<TPrefixProbe>("x", "first", &asked));
    list.Add("A", std::make_unique<TPrefixProbe>("xy", "second", &asked));
    list.Add("B", std::make_unique<TPrefixProbe>("y", "third", &asked));

    auto decoder = list.FindDecoder(message, "xy");
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->PartFileName, "first");
    EXPECT_EQ(asked, (std::vector<std::string>{"first"}));

    asked.clear();
    decoder = list.FindDecoder(message, "yes");
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->PartFileName, "third");
    EXPECT_EQ(asked, (std::vector<std::string>{"first", "second", "third"}));

    EXPECT_EQ(list.FindDecoder(message, "z"), nullptr);
    // A list with no probes finds nothing.
    EXPECT_EQ(TIdMessageDecoderList().FindDecoder(message, "x"), nullptr);
}

// An empty list raises the not-found message with the name asked for.
TEST(MessageEncoderList, FindsTheFirstOfANameWithoutRegardToCase) {
    TIdMessageEncoderList list;
    EXPECT_TRUE(Raises<EIdException>([&] { list.FindEncoder("MIME"); }, "Botschafts-Encoder nicht gefunden: MIME"));
    auto first = std::make_unique<TIdMessageEncoderInfo>();
    auto* firstPtr = first.get();
    list.Add("Mime", std::move(first));
    list.Add("MIME", std::make_unique<TIdMessageEncoderInfo>());
    EXPECT_EQ(&list.FindEncoder("mime"), firstPtr);
    EXPECT_TRUE(Raises<EIdException>([&] { list.FindEncoder("base64"); }, "Botschafts-Encoder nicht gefunden: base64"));
    // "MIME" still finds the "Mime" entry, because names are compared without case and the first
    // match wins.
    EXPECT_EQ(&list.FindEncoder("MIME"), firstPtr);
}

TEST(MessageCoderRegistries, StartUpRegistersEveryCoderOnceInItsOrder) {
    TIdMessage message;  // its parts collection fills the registries
    // Three encoders must be registered, in the order UUE, XXE, MIME.
    InitializeMessageCoders();
    ASSERT_NE(MessageEncoderRegistry(), nullptr);
    const auto& encoders = *MessageEncoderRegistry();
    ASSERT_EQ(encoders.Count(), 3);
    EXPECT_EQ(encoders.NameAt(0), "UUE");
    EXPECT_EQ(encoders.NameAt(1), "XXE");
    EXPECT_EQ(encoders.NameAt(2), "MIME");
    EXPECT_NE(dynamic_cast<TIdMessageEncoderInfoUUE*>(&encoders.InfoAt(0)), nullptr);
    EXPECT_NE(dynamic_cast<TIdMessageEncoderInfoXXE*>(&encoders.InfoAt(1)), nullptr);
    EXPECT_NE(dynamic_cast<TIdMessageEncoderInfoMIME*>(&encoders.InfoAt(2)), nullptr);
    EXPECT_EQ(&FindMessageEncoder("mime"), &encoders.InfoAt(2));
    EXPECT_TRUE(
        Raises<EIdException>([] { FindMessageEncoder("BinHex"); }, "Botschafts-Encoder nicht gefunden: BinHex"));
}

// The base ReadPartHeader changes neither the kind nor the file name that were set before it. A
// fresh decoder's kind is dpkUnknown.
TEST(MessageDecoder, BaseHeaderReadingKeepsWhatTheProbeSet) {
    TIdMessage message;
    TMarkDecoder decoder(message, "name.bin");
    decoder.PartKind = TDecodedPartKind::dpkAttachment;
    decoder.ReadPartHeader();
    EXPECT_EQ(decoder.PartKind, TDecodedPartKind::dpkAttachment);
    EXPECT_EQ(decoder.PartFileName, "name.bin");
    EXPECT_EQ(TMarkDecoder(message, "").PartKind, TDecodedPartKind::dpkUnknown);
}

// A line ends at CR LF or a bare LF, an empty line reads as "", and a last line without a break is
// still returned.
TEST(MessageDecoder, ReadsLinesAndHeaderValuesOfItsSource) {
    TIdMessage message;
    TMarkDecoder decoder(message, "");
    decoder.LineSource = std::make_unique<TMemoryStream>("one\r\ntwo\n\r\nlast");
    EXPECT_EQ(decoder.ReadSourceLine(), "one");
    EXPECT_EQ(decoder.ReadSourceLine(), "two");
    EXPECT_EQ(decoder.ReadSourceLine(), "");
    EXPECT_EQ(decoder.ReadSourceLine(), "last");

    decoder.PartHeaderFields.AppendLine("Content-Type=text/plain; a=b");
    decoder.PartHeaderFields.AppendLine("Content-Type=second");
    // The field name is matched without case and the first of two entries wins. A missing field
    // gives "".
    EXPECT_EQ(decoder.PartHeaderValue("content-TYPE"), "text/plain; a=b");
    EXPECT_EQ(decoder.PartHeaderValue("Content-Disposition"), "");
}

}  // namespace
