#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The work log's text: every line followed by CR LF, kept as the very bytes
// a save writes, with the start of each line noted so a view can reach any
// line without scanning. Appending copies the line once and nothing more: a
// large attachment logs close to a million lines in one send.
class TLogText {
public:
    void AppendLine(std::string_view line);
    void Clear();

    std::size_t LineCount() const { return FLineStarts.size(); }
    // The line without its CR LF.
    std::string_view LineAt(std::size_t index) const;
    // Every line followed by CR LF, the last one included.
    const std::string& Bytes() const { return FBytes; }

private:
    std::string FBytes;
    std::vector<std::size_t> FLineStarts;
};
