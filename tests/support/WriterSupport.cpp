#include "WriterSupport.h"

#include "MessageDump.h"
#include "base/Streams.h"
#include "mime/IdMessage.h"
#include "mime/IdMessageWriter.h"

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
        start = end + 2;
    }
    return lines;
}
