/*
 * Keeps two process-wide registries of coder records, one for decoders and one for encoders. Each
 * registry is created by its first registration and holds its entries in registration order. Body
 * readers call FindMessageDecoder for each line, and it returns the first decoder that any probe
 * makes. FindMessageEncoder matches a name without regard to case and raises EIdException when
 * nothing matches. The file also holds the line helpers shared by the decoders: reading lines from
 * LineSource, looking up part header values, and undoing dot-stuffing.
 */
#include "mime/IdMessageCoder.h"

#include "base/Exceptions.h"
#include "base/FixedTexts.h"
#include "base/StrUtils.h"
#include "net/IdTCPStream.h"

namespace {

// Declared in this order so that the decoder registry is destroyed first.
std::unique_ptr<TIdMessageEncoderList> EncoderRegistry;
std::unique_ptr<TIdMessageDecoderList> DecoderRegistry;

// The error text is the fixed message, then ": ", then the name that was asked for.
[[noreturn]] void RaiseEncoderNotFound(std::string_view name) {
    throw EIdException(std::string(FixedTexts::MessageEncoderNotFound) + ": " + std::string(name));
}

}  // namespace

// Both overloads dereference LineSource, so a caller must set it before the part is read, as
// RunDecoderChain does.
std::string TIdMessageDecoder::ReadSourceLine() { return ReadStreamLine(*LineSource); }

void TIdMessageDecoder::ReadSourceLine(std::string& line) { ReadStreamLine(*LineSource, line); }

// Entries are split at their first "=", so a value may itself contain "=":
// "Content-Type=text/plain; a=b" gives "text/plain; a=b" for "content-type". Entries without "="
// are skipped, and the first matching entry wins.
std::string TIdMessageDecoder::PartHeaderValue(std::string_view name) const {
    for (const auto& entry : PartHeaderFields) {
        const auto eq = entry.find('=');
        if (eq != std::string_view::npos && LocaleSameTextIgnoreCase(entry.substr(0, eq), name))
            return std::string(entry.substr(eq + 1));
    }
    return {};
}

void TIdMessageEncoderInfo::PrepareMessage(TIdMessage&) {}

std::unique_ptr<TIdMessageDecoder> TIdMessageDecoderList::FindDecoder(TIdMessage& message,
                                                                      const std::string& line) const {
    // Asked for every body line outside a part: no index checks on the way.
    for (const auto& [name, info] : *this)
        if (auto decoder = info->ProbeLine(message, line)) return decoder;
    return nullptr;
}

// Scans by index in registration order, so when a name was registered twice the earlier record is
// returned; if nothing matches, control falls through to the throw.
TIdMessageEncoderInfo& TIdMessageEncoderList::FindEncoder(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (LocaleSameTextIgnoreCase(NameAt(i), name)) return InfoAt(i);
    RaiseEncoderNotFound(name);
}

// Returns null until RegisterMessageEncoder has run once.
TIdMessageEncoderList* MessageEncoderRegistry() { return EncoderRegistry.get(); }

void RegisterMessageDecoder(std::string name, std::unique_ptr<TIdMessageDecoderInfo> info) {
    // The registry is made on the first registration, so registering needs no earlier set-up.
    if (!DecoderRegistry) DecoderRegistry = std::make_unique<TIdMessageDecoderList>();
    DecoderRegistry->Add(std::move(name), std::move(info));
}

void RegisterMessageEncoder(std::string name, std::unique_ptr<TIdMessageEncoderInfo> info) {
    if (!EncoderRegistry) EncoderRegistry = std::make_unique<TIdMessageEncoderList>();
    EncoderRegistry->Add(std::move(name), std::move(info));
}

std::unique_ptr<TIdMessageDecoder> FindMessageDecoder(TIdMessage& message, const std::string& line) {
    return DecoderRegistry ? DecoderRegistry->FindDecoder(message, line) : nullptr;
}

TIdMessageEncoderInfo& FindMessageEncoder(std::string_view name) {
    // An absent registry gives the same error as an unknown name, so callers handle a single
    // failure.
    if (!EncoderRegistry) RaiseEncoderNotFound(name);
    return EncoderRegistry->FindEncoder(name);
}

// Only one dot is removed: "..x" becomes ".x" and "..." becomes "..", while "." and ".x" stay as
// they are.
void UndoDotStuffing(std::string& line) {
    if (line.size() >= 2 && line[0] == '.' && line[1] == '.') line.erase(0, 1);
}

// The same rule on a view: it moves the view's start, copies nothing, and the view still points
// into the caller's buffer.
void UndoDotStuffing(std::string_view& line) {
    if (line.starts_with("..")) line.remove_prefix(1);
}
