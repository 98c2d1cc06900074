/*
 * Creates temporary files holding given or generated bytes and deletes them on destruction; a
 * moved-from object has an empty Path and deletes nothing.
 */
#include "ScratchFile.h"

#include <unistd.h>

#include <algorithm>

#include "ByteMixes.h"
#include "base/FileUtils.h"
#include "base/Streams.h"

TScratchFile::TScratchFile(std::string_view bytes) : Path(NewTempFileName()) {
    TFileStream file(Path, fmCreate);
    file.WriteBytes(bytes);
    file.Flush();
}

// Byte k is MixByte(k) whatever piece it falls in. A 2.5 MiB file is written as pieces of 1 MiB, 1
// MiB and 0.5 MiB, and size 0 gives an empty file.
TScratchFile TScratchFile::OfSize(std::size_t size) {
    TScratchFile scratch;
    scratch.Path = NewTempFileName();
    TFileStream file(scratch.Path, fmCreate);
    constexpr std::size_t Piece = 1 << 20;
    std::string piece;
    for (std::size_t done = 0; done < size; done += piece.size()) {
        piece.resize(std::min(Piece, size - done));
        for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = MixByte(done + i);
        file.WriteBytes(piece);
    }
    file.Flush();
    return scratch;
}

TScratchFile::~TScratchFile() {
    if (!Path.empty()) ::unlink(Path.c_str());
}
