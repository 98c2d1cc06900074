#include "mime/IdMessageCoderUUE.h"

#include "base/Exceptions.h"
#include "base/FixedTexts.h"
#include "base/StrUtils.h"
#include "mime/IdCoderUUE.h"
#include "mime/IdCoderXXE.h"
#include "mime/IdMessageEncoder.h"

namespace {

// Whether the rest of a data line has the length its count character calls
// for under a table (a final group may carry up to two extra characters).
bool CountFitsLength(const TIdDecodeTable& table, const std::string& line) {
    const std::uint8_t count = table[static_cast<unsigned char>(line[0])];
    if (count == TIdDecoder4to3::Absent) return false;
    const std::size_t needed = (count + 2u) / 3u * 4u;
    const std::size_t rest = line.size() - 1;
    return rest >= needed && rest <= needed + 2;
}

// UUE reads a blank as the backquote: the table lookup must too.
std::string BlanksAsBackquotes(std::string line) {
    for (char& c : line)
        if (c == ' ') c = '`';
    return line;
}

bool IsEndLine(const std::string& line) { return LocaleSameTextIgnoreCase(TrimBlanks(line), "end"); }

}  // namespace

std::unique_ptr<TIdDecoderUUEBase> ChooseUUEScheme(const std::string& line) {
    if (line[0] == 'M') return std::make_unique<TIdDecoderUUE>();
    if (line[0] == 'h') return std::make_unique<TIdDecoderXXE>();
    if (CountFitsLength(UUEDecodeTable, BlanksAsBackquotes(line))) return std::make_unique<TIdDecoderUUE>();
    if (CountFitsLength(XXEDecodeTable, line)) return std::make_unique<TIdDecoderXXE>();
    throw EIdException(FixedTexts::UnrecognisedUUEScheme);
}

std::unique_ptr<TIdMessageDecoder> TIdMessageDecoderInfoUUE::ProbeLine(TIdMessage& message, const std::string& line) {
    if (line.size() < 10 || !LocaleSameTextIgnoreCase(std::string_view(line).substr(0, 6), "begin ")) return nullptr;
    if (ParseIntOrDefault(std::string_view(line).substr(6, 3), 0) <= 0 || line[9] != ' ') return nullptr;
    auto decoder = std::make_unique<TIdMessageDecoderUUE>(message);
    decoder->PartFileName = line.substr(10);
    decoder->PartKind = TDecodedPartKind::dpkAttachment;
    return decoder;
}

std::unique_ptr<TIdMessageDecoder> TIdMessageDecoderUUE::DecodePartBody(TStream& destination, bool& messageEnd) {
    messageEnd = false;
    std::unique_ptr<TIdDecoderUUEBase> decoder;
    std::string line = ReadSourceLine();
    for (bool first = true; first || !IsEndLine(line); first = false) {
        // Dot-stuffing belongs to the transport: a data line of 14 bytes
        // begins with "." and came with a second one in front.
        UndoDotStuffing(line);
        if (!TrimBlanks(line).empty() && line != "~") {
            // A block may start with blank lines: the first data line decides.
            if (!decoder) decoder = ChooseUUEScheme(line);
            decoder->DecodeToStream(line, destination);
        }
        line = ReadSourceLine();
    }
    return nullptr;
}

TIdMessageEncoderInfoUUE::TIdMessageEncoderInfoUUE() {
    EncoderClass = &CreateInstance<TIdMessageEncoderUUE, TIdMessageEncoder>;
}

void RegisterUUECoders() {
    RegisterMessageDecoder("UUE", std::make_unique<TIdMessageDecoderInfoUUE>());
    RegisterMessageEncoder("UUE", std::make_unique<TIdMessageEncoderInfoUUE>());
}
