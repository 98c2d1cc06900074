#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// The work log's text: every line followed by CR LF, kept as the very bytes a
// save writes, with the start of each line noted so a view can reach any line
// without scanning. A big attachment logs close to a million lines in one
// send, so the text lives in blocks that are filled once and never moved: no
// doubling copies, and no memory touched twice.
class TLogText {
public:
    void AppendLine(std::string_view line);
    void Clear();

    std::size_t LineCount() const { return FLines.size(); }
    // The line without its CR LF.
    std::string_view LineAt(std::size_t index) const;
    std::size_t ByteCount() const { return FByteCount; }
    // Every line followed by CR LF, the last one included.
    std::string Bytes() const;
    void WriteTo(TStream& destination) const;

private:
    struct TBlock {
        std::unique_ptr<char[]> Data;
        std::size_t Capacity = 0;
        std::size_t Used = 0;
    };
    struct TLineStart {
        std::uint32_t Block;
        std::uint32_t Offset;
    };

    TBlock& BlockWithRoom(std::size_t size);

    std::vector<TBlock> FBlocks;
    std::vector<TLineStart> FLines;
    std::size_t FByteCount = 0;
};
