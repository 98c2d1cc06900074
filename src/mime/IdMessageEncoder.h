#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/Streams.h"
#include "mime/IdCoder.h"
#include "mime/IdCoderUUE.h"

// The fixed boundary tokens of written multipart messages: the message's
// Content-Type (set before the header lines are built) and the body's
// delimiter lines carry the same ones.
inline constexpr std::string_view MixedBoundary = "=_NextPart_2rfkrvqlsadvnqw3nerasdf";
inline constexpr std::string_view RelatedBoundary = "=_NextPart_2relrfksadvnqrvqlw3nerasdf";
inline constexpr std::string_view AlternativeBoundary = "=_NextPart_2altrfkrvqlsadvnqw3nerasdf";

// Writes the content of one attachment into outgoing message text in one
// transfer form. Made through an encoder record's class reference for one
// attachment at a time.
class TIdMessageEncoder {
public:
    TIdMessageEncoder() = default;
    virtual ~TIdMessageEncoder() = default;
    TIdMessageEncoder(const TIdMessageEncoder&) = delete;
    TIdMessageEncoder& operator=(const TIdMessageEncoder&) = delete;

    // Writes the encoded form of the whole source, from its first byte, at
    // the destination's position. The source must be seekable.
    virtual void EncodeStream(TStream& source, TStream& destination) = 0;
    // Opens the file as TFileReader does (EFOpenError when it cannot be, or
    // when it is no regular file, without waiting on a named pipe) and
    // encodes it; nothing is written when the open fails.
    void EncodeFile(const std::string& fileName, TStream& destination);

    // The file name and mode of a "begin" line; the MIME form uses neither.
    std::string Filename;
    std::int32_t PermissionCode = 660;

protected:
    // Encodes the source from its first byte, lineBytes at a time, each line
    // with CR LF after it in one exact write. The source is read in large
    // blocks, so a big file costs no system call per line; a source that
    // delivers fewer bytes than its size promises raises EReadError after
    // the lines whose bytes did arrive.
    static void WriteEncodedLines(TStream& source, TStream& destination, TIdEncoder& lineEncoder,
                                  std::int32_t lineBytes);
};

// Base64 lines of 76 characters and nothing else: the writer puts the
// part's headers and boundaries around them.
class TIdMessageEncoderMIME : public TIdMessageEncoder {
public:
    void EncodeStream(TStream& source, TStream& destination) override;
};

// A uuencoded or xxencoded block: "begin" line, data lines of 45 bytes, the
// fill line and "end".
class TIdMessageEncoderUUEBase : public TIdMessageEncoder {
public:
    void EncodeStream(TStream& source, TStream& destination) override;

    TIdEncoderUUEBaseClass LineEncoderClass = nullptr;
};

class TIdMessageEncoderUUE : public TIdMessageEncoderUUEBase {
public:
    TIdMessageEncoderUUE();
};

class TIdMessageEncoderXXE : public TIdMessageEncoderUUEBase {
public:
    TIdMessageEncoderXXE();
};
