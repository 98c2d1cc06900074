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

    std::size_t LineCount() const { return FLineCount; }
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

    // Line starts live in chunks of a fixed size too: a doubling list of
    // them would copy itself, and hold both copies, as a big send logs on.
    static constexpr std::size_t StartsPerChunk = std::size_t{1} << 16;

    TBlock& BlockWithRoom(std::size_t size);
    const TLineStart& StartOf(std::size_t index) const {
        return FStarts[index / StartsPerChunk][index % StartsPerChunk];
    }
    void AppendStart(TLineStart start);

    std::vector<TBlock> FBlocks;
    std::vector<std::unique_ptr<TLineStart[]>> FStarts;
    std::size_t FLineCount = 0;
    std::size_t FByteCount = 0;
};
