/*
 * Keeps a log as lines, each stored with a CR LF after it, in 1 MiB blocks, and keeps each line's
 * start (block index and offset) in chunks of StartsPerChunk. AppendLine writes the bytes and
 * records the start; LineAt derives a line's end from the next start or its block's Used. Bytes
 * and WriteTo emit the blocks in order, so the output is every line with its break.
 */
#include "base/LogText.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/Streams.h"

namespace {

constexpr std::size_t BlockSize = 1 << 20;

}  // namespace

TLogText::TBlock& TLogText::BlockWithRoom(std::size_t size) {
    // The room left in the previous block stays unused, so a line never spans two blocks.
    if (FBlocks.empty() || FBlocks.back().Capacity - FBlocks.back().Used < size) {
        // A line longer than a block gets a block of its own size.
        TBlock block;
        block.Capacity = std::max(BlockSize, size);
        block.Data = std::make_unique_for_overwrite<char[]>(block.Capacity);
        FBlocks.push_back(std::move(block));
    }
    return FBlocks.back();
}

void TLogText::AppendStart(TLineStart start) {
    // Line i goes in chunk i / StartsPerChunk, at slot i % StartsPerChunk.
    if (FLineCount % StartsPerChunk == 0)
        FStarts.push_back(std::make_unique_for_overwrite<TLineStart[]>(StartsPerChunk));
    FStarts.back()[FLineCount % StartsPerChunk] = start;
    ++FLineCount;
}

void TLogText::AppendLine(std::string_view line) {
    TBlock& block = BlockWithRoom(line.size() + 2);
    // The start is taken before Used grows, so it points at the line's first byte.
    AppendStart({static_cast<std::uint32_t>(FBlocks.size() - 1), static_cast<std::uint32_t>(block.Used)});
    char* out = block.Data.get() + block.Used;
    std::memcpy(out, line.data(), line.size());
    out[line.size()] = '\r';
    out[line.size() + 1] = '\n';
    block.Used += line.size() + 2;
    FByteCount += line.size() + 2;
}

void TLogText::Clear() {
    // Give the memory back: a cleared log after a big send should not keep it.
    std::vector<TBlock>().swap(FBlocks);
    std::vector<std::unique_ptr<TLineStart[]>>().swap(FStarts);
    FLineCount = 0;
    FByteCount = 0;
}

std::string_view TLogText::LineAt(std::size_t index) const {
    if (index >= FLineCount) throw std::out_of_range("TLogText::LineAt");
    const TLineStart start = StartOf(index);
    const TBlock& block = FBlocks[start.Block];
    const bool nextInBlock = index + 1 < FLineCount && StartOf(index + 1).Block == start.Block;
    // Subtracting 2 drops the CR LF: a line at offset 10 whose next line starts at 14 is 2 bytes
    // long.
    const std::size_t end = nextInBlock ? StartOf(index + 1).Offset : block.Used;
    return std::string_view(block.Data.get() + start.Offset, end - start.Offset - 2);
}

std::string TLogText::Bytes() const {
    std::string bytes;
    // FByteCount is the sum of all Used, so one allocation holds everything.
    bytes.reserve(FByteCount);
    for (const auto& block : FBlocks) bytes.append(block.Data.get(), block.Used);
    return bytes;
}

void TLogText::WriteTo(TStream& destination) const {
    for (const auto& block : FBlocks) destination.WriteBuffer(block.Data.get(), block.Used);
}
