/*
 * Test helpers that write scratch files removed by their destructor, generate position-based
 * bytes, read files back, capture a message as the writer outputs it, and split text at CR LF.
 */
#include "WriterSupport.h"

#include <unistd.h>

#include "MessageDump.h"
#include "base/FileUtils.h"
#include "base/Streams.h"
#include "mime/IdMessage.h"
#include "mime/IdMessageWriter.h"

TScratchFile::TScratchFile(std::string_view bytes) : Path(NewTempFileName()) {
    TFileStream file(Path, fmCreate);
    file.WriteBytes(bytes);
    file.Flush();
}

TScratchFile TScratchFile::OfSize(std::size_t size) {
    TScratchFile scratch;
    scratch.Path = NewTempFileName();
    TFileStream file(scratch.Path, fmCreate);
    constexpr std::size_t Piece = 1 << 20;
    std::string piece;
    // Writes in pieces of at most 1 MiB, so 2.5 MiB gives 1, 1 and 0.5 MiB; size 0 skips the loop
    // and leaves an empty file.
    for (std::size_t done = 0; done < size; done += piece.size()) {
        piece.resize(std::min(Piece, size - done));
        // The byte at offset done + i matches MixBytes at the same position.
        for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = MixByte(done + i);
        file.WriteBytes(piece);
    }
    file.Flush();
    return scratch;
}

TScratchFile::~TScratchFile() {
    // Only a path that was set is unlinked.
    if (!Path.empty()) ::unlink(Path.c_str());
}

char MixByte(std::size_t i) { return static_cast<char>((i * 2654435761u) >> 13); }

std::string MixBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = MixByte(i);
    return bytes;
}

std::string FileBytes(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

std::string WrittenText(TIdMessage& msg, bool headerOnly) {
    TMemoryStream out;
    WriteMessageToStream(msg, out, headerOnly);
    return out.TakeData();
}

std::vector<std::string> CrLfLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        // Skips the CR LF; an empty text gives no lines, and "a\r\n\r\nb" gives "a", "" and "b".
        start = end + 2;
    }
    return lines;
}
