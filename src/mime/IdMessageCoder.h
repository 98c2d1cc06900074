#pragma once

// The message coder registries and the base of the part decoders. The
// registries know no coder: the coders register themselves through
// InitializeMessageCoders (IdMessageCoderStartUp), the one unit above them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Streams.h"
#include "base/Strings.h"

class TIdMessage;
class TIdMessageEncoder;  // defined by the writing side

// What a part becomes; stored and tested as the numbers 0, 1, 2.
enum class TDecodedPartKind : std::uint8_t { dpkUnknown = 0, dpkText = 1, dpkAttachment = 2 };

// The reader of one message part. It is created by a probe (or by the decoder
// of the part before it) with the message being read, and reads that
// message's header values and boundary stack through it.
class TIdMessageDecoder {
public:
    explicit TIdMessageDecoder(TIdMessage& owner) : FOwner(owner) {}
    virtual ~TIdMessageDecoder() = default;
    TIdMessageDecoder(const TIdMessageDecoder&) = delete;
    TIdMessageDecoder& operator=(const TIdMessageDecoder&) = delete;

    // Reads whatever header lines the part has; the base reads nothing, so
    // the part keeps the kind and file name its probe gave it.
    virtual void ReadPartHeader() {}
    // Decodes the part's body into destination. Returns the decoder of the
    // part that follows directly (not yet started), or none. messageEnd is
    // set when the final "." line of the message has been consumed.
    virtual std::unique_ptr<TIdMessageDecoder> DecodePartBody(TStream& destination, bool& messageEnd) = 0;

    // The next line of LineSource (see ReadStreamLine).
    std::string ReadSourceLine();
    void ReadSourceLine(std::string& line);
    // The value stored under name in PartHeaderFields ("name=value"
    // entries), the name compared without regard to case; "" when absent.
    std::string PartHeaderValue(std::string_view name) const;

    TIdMessage& Owner() const { return FOwner; }

    std::string PartFileName;
    TStringList PartHeaderFields;
    TDecodedPartKind PartKind = TDecodedPartKind::dpkUnknown;
    std::unique_ptr<TStream> LineSource;

private:
    TIdMessage& FOwner;
};

// The registration record of one message decoder.
class TIdMessageDecoderInfo {
public:
    virtual ~TIdMessageDecoderInfo() = default;
    // A new decoder for a part of message that starts at line, or none.
    virtual std::unique_ptr<TIdMessageDecoder> ProbeLine(TIdMessage& message, const std::string& line) = 0;
};

// Makes a new, ownerless message encoder of the class a record names.
using TIdMessageEncoderClass = std::unique_ptr<TIdMessageEncoder> (*)();

// The registration record of one message encoder.
class TIdMessageEncoderInfo {
public:
    virtual ~TIdMessageEncoderInfo() = default;
    // Readies a message for this encoder; the base does nothing.
    virtual void PrepareMessage(TIdMessage& message);

    TIdMessageEncoderClass EncoderClass = nullptr;
};

// One registry: names with their records in registration order, the same
// name allowed twice. The registry owns the records.
template <class TInfo>
class TIdMessageCoderList {
public:
    void Add(std::string name, std::unique_ptr<TInfo> info) {
        FRegistry.emplace_back(std::move(name), std::move(info));
    }
    int Count() const { return static_cast<int>(FRegistry.size()); }
    const std::string& NameAt(int index) const { return FRegistry.at(static_cast<std::size_t>(index)).first; }
    TInfo& InfoAt(int index) const { return *FRegistry.at(static_cast<std::size_t>(index)).second; }
    // The (name, record) entries in registration order.
    auto begin() const { return FRegistry.begin(); }
    auto end() const { return FRegistry.end(); }

private:
    std::vector<std::pair<std::string, std::unique_ptr<TInfo>>> FRegistry;
};

class TIdMessageDecoderList : public TIdMessageCoderList<TIdMessageDecoderInfo> {
public:
    // Asks every registered probe in order; the first decoder made wins.
    std::unique_ptr<TIdMessageDecoder> FindDecoder(TIdMessage& message, const std::string& line) const;
};

class TIdMessageEncoderList : public TIdMessageCoderList<TIdMessageEncoderInfo> {
public:
    // The first record registered under name (case ignored by the locale);
    // raises EIdException "Botschafts-Encoder nicht gefunden: <name>".
    TIdMessageEncoderInfo& FindEncoder(std::string_view name) const;
};

// The process-wide encoder registry; none before the first registration.
TIdMessageEncoderList* MessageEncoderRegistry();

void RegisterMessageDecoder(std::string name, std::unique_ptr<TIdMessageDecoderInfo> info);
void RegisterMessageEncoder(std::string name, std::unique_ptr<TIdMessageEncoderInfo> info);
// None when no decoder was ever registered or no probe answers.
std::unique_ptr<TIdMessageDecoder> FindMessageDecoder(TIdMessage& message, const std::string& line);
// Raises the not-found error also when no encoder was ever registered.
TIdMessageEncoderInfo& FindMessageEncoder(std::string_view name);

// Undoes the transport's dot-stuffing of one stored line: a line that
// begins with ".." loses its first ".".
void UndoDotStuffing(std::string& line);
void UndoDotStuffing(std::string_view& line);
