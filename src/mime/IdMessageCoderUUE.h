#pragma once

#include <memory>
#include <string>

#include "mime/IdMessageCoder.h"

class TIdDecoderUUEBase;

// Recognises the "begin" line of a uuencoded or xxencoded block: "begin ",
// a mode number greater than 0 in characters 7 to 9, a blank, the file name.
class TIdMessageDecoderInfoUUE : public TIdMessageDecoderInfo {
public:
    std::unique_ptr<TIdMessageDecoder> ProbeLine(TIdMessage& message, const std::string& line) override;
};

// Decodes the data lines of one block into the attachment's file and
// consumes its "end" line; the reader then goes on with the body.
class TIdMessageDecoderUUE : public TIdMessageDecoder {
public:
    using TIdMessageDecoder::TIdMessageDecoder;
    std::unique_ptr<TIdMessageDecoder> DecodePartBody(TStream& destination, bool& messageEnd) override;
};

// The line decoder for a block whose first data line is line: "M" (a full
// uuencoded line) or "h" (a full xxencoded one) decide at once; any other
// count character decides by the scheme under which it matches the line's
// length, so that a file under 45 bytes is read too. Raises EIdException
// "Nicht erkannter UUE-Codierungsschema." when neither scheme fits.
std::unique_ptr<TIdDecoderUUEBase> ChooseUUEScheme(const std::string& line);

// The "UUE" form of writing a message's attachments.
class TIdMessageEncoderInfoUUE : public TIdMessageEncoderInfo {
public:
    TIdMessageEncoderInfoUUE();
};

// This unit's registrations, in their fixed order: decoder "UUE", then
// encoder "UUE". Called once by InitializeMessageCoders.
void RegisterUUECoders();
