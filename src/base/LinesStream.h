#pragma once

#include <string>
#include <string_view>

#include "base/Streams.h"
#include "base/Strings.h"

// A write-only stream that breaks what is written into lines of a string
// list as it comes, by the rule of TStrings::SplitLines, and stops taking
// text at a zero byte. A decoded text part thus goes straight into its
// lines: no copy of the whole text is held beside them. A line whose break
// has not come yet is already the list's last line and grows with the next
// write.
class TLinesStream : public TStream {
public:
    explicit TLinesStream(TStrings& lines) : FLines(lines) {}

    // Every byte counts as written, also those after a zero byte (dropped).
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::size_t Read(void*, std::size_t) override { return 0; }
    // The position is the number of bytes written; it cannot be moved.
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return FWritten; }
    void SetSize(std::int64_t) override {}

private:
    // Adds text to the open line, or starts a line with it.
    void TakeText(std::string_view text);

    TStrings& FLines;
    bool FLineOpen = false;  // the list's last line waits for its break
    bool FAfterCR = false;   // an LF at the start of the next write belongs to that CR
    bool FEnded = false;     // a zero byte came: the text is over
    std::int64_t FWritten = 0;
};
