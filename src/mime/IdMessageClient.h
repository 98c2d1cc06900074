#pragma once

#include <memory>
#include <string>

#include "base/Streams.h"
#include "mime/IdMessageCoder.h"
#include "mime/IdMessageWriter.h"
#include "net/IdTCPClient.h"

class TIdMessage;

// Reads one stored raw message into a message object. It is a connection
// whose line reader is pointed at a stream instead of a socket, so a stored
// message is read with the very rules (line limit, end of input as the read
// time-out) that applied when it was fetched.
//
// The writing operations (WriteMessage, WriteMessageHeader,
// WriteMessageBody, WriteBodyLines, WriteTextPart) write through this same
// connection's line writer; see TIdMessageWriter.
class TIdMessageClient : public TIdTCPClient, public TIdMessageWriter {
public:
    // The most parts one message may hold. A sender controls the count, and
    // every attachment is a file in the temporary folder: reading the part
    // after these ends the read with EIdException "Mehr als 10000
    // Botschaftsteile.", the parts before it kept.
    static constexpr int MaxParts = 10000;

    TIdMessageClient() : TIdMessageWriter(static_cast<TIdTCPConnection&>(*this)) {}

    // Reads one message from source's position into message; the body and
    // parts too unless headerOnly. The stream is neither freed nor rewound.
    void ParseMessage(TIdMessage& message, TStream& source, bool headerOnly);

    // Reads header lines up to the terminating line and returns it: with an
    // empty terminator the first empty line or ".", otherwise only a line
    // equal to it (empty lines skipped). The lines before it go to
    // HeaderLines, a leading ".." losing its first "." as in the body. Then
    // fills the header properties.
    virtual std::string ReadMessageHeader(TIdMessage& message, const std::string& terminator);
    // Reads body lines up to the line equal to delimiter, storing every part
    // a decoder recognises and keeping the other lines in Body.
    virtual void ReadMessageBody(TIdMessage& message, const std::string& delimiter);

    // Run one decoder over its part and store the result; each takes the
    // decoder over and returns the decoder of the part that follows.
    std::unique_ptr<TIdMessageDecoder> StoreTextPart(std::unique_ptr<TIdMessageDecoder> decoder);
    std::unique_ptr<TIdMessageDecoder> StoreAttachmentPart(std::unique_ptr<TIdMessageDecoder> decoder);

private:
    void ReadUndecodedBody(TIdMessage& message, const std::string& delimiter);
    void RunDecoderChain(std::unique_ptr<TIdMessageDecoder> decoder);

    TIdMessage* FMessage = nullptr;
    bool FMessageEnd = false;
};
