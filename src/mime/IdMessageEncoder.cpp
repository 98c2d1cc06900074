#include "mime/IdMessageEncoder.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/FileReader.h"
#include "base/FixedTexts.h"
#include "base/StrUtils.h"
#include "mime/IdCoderMIME.h"
#include "mime/IdCoderXXE.h"

namespace {

constexpr std::int32_t MIMELineBytes = 57;
constexpr std::int32_t UUELineBytes = 45;
// Source bytes read at once: whole lines of either form, about 256 KiB.
constexpr std::int64_t BlockLines = 4096;

// Reads up to count bytes, as many reads as it takes; fewer only at the end.
std::size_t ReadUpTo(TStream& source, char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const std::size_t n = source.Read(buffer + done, count - done);
        if (n == 0) break;
        done += n;
    }
    return done;
}

}  // namespace

// ---- TIdMessageEncoder ----

void TIdMessageEncoder::EncodeFile(const std::string& fileName, TStream& destination) {
    // Opened as every file the program reads: a named pipe would otherwise
    // hold the writer until someone writes into it.
    TFileReader reader(fileName);
    TFileStream file(reader.Release(), fileName);
    EncodeStream(file, destination);
}

void TIdMessageEncoder::WriteEncodedLines(TStream& source, TStream& destination, TIdEncoder& lineEncoder,
                                          std::int32_t lineBytes) {
    source.SeekTo(0);
    const std::int64_t size = source.Size();
    const std::int64_t blockBytes = BlockLines * lineBytes;
    std::string buffer;
    std::string line;
    for (std::int64_t counter = 0; counter < size;) {
        const auto want = static_cast<std::size_t>(std::min(blockBytes, size - counter));
        buffer.resize(want);
        const std::size_t got = ReadUpTo(source, buffer.data(), want);
        // Only whole lines of what arrived; a short block ends in the read error.
        const std::size_t usable = got == want ? got : got / static_cast<std::size_t>(lineBytes) * lineBytes;
        buffer.resize(usable);
        TStringStream block(std::move(buffer));
        while (block.Position() < static_cast<std::int64_t>(usable)) {
            line = lineEncoder.Encode(block, lineBytes);
            line += "\r\n";
            destination.WriteBuffer(line.data(), line.size());
        }
        if (got != want) throw EReadError(FixedTexts::StreamReadError);
        buffer = block.TakeData();
        counter += static_cast<std::int64_t>(want);
    }
}

// ---- TIdMessageEncoderMIME ----

void TIdMessageEncoderMIME::EncodeStream(TStream& source, TStream& destination) {
    TIdEncoderMIME encoder;
    WriteEncodedLines(source, destination, encoder, MIMELineBytes);
}

// ---- TIdMessageEncoderUUEBase ----

void TIdMessageEncoderUUEBase::EncodeStream(TStream& source, TStream& destination) {
    source.SeekTo(0);
    destination.WriteBytes("begin " + IntToDecimal(PermissionCode) + " " + Filename + "\r\n");
    const std::unique_ptr<TIdEncoderUUEBase> encoder = LineEncoderClass();
    WriteEncodedLines(source, destination, *encoder, UUELineBytes);
    destination.WriteBytes(std::string(1, encoder->FillChar) + "\r\nend\r\n");
}

TIdMessageEncoderUUE::TIdMessageEncoderUUE() { LineEncoderClass = &CreateInstance<TIdEncoderUUE, TIdEncoderUUEBase>; }

TIdMessageEncoderXXE::TIdMessageEncoderXXE() { LineEncoderClass = &CreateInstance<TIdEncoderXXE, TIdEncoderUUEBase>; }
