#include "net/IdTCPStream.h"

#include <typeinfo>

std::size_t TIdTCPStream::Read(void* buffer, std::size_t count) {
    return FConnection.ReceiveBytes(static_cast<char*>(buffer), count);
}

std::size_t TIdTCPStream::Write(const void* buffer, std::size_t count) {
    FConnection.SendBytes(std::string_view(static_cast<const char*>(buffer), count));
    return count;
}

std::int64_t TIdTCPStream::Seek(std::int64_t, TSeekOrigin) { return 0; }

void TIdTCPStream::SetSize(std::int64_t) {}

std::string ReadStreamLine(TStream& stream) {
    std::string line;
    ReadStreamLine(stream, line);
    return line;
}

void ReadStreamLine(TStream& stream, std::string& line) {
    // Asked once for every line of a message: comparing the type costs less
    // than a dynamic cast, and the class has no descendants to miss.
    if (typeid(stream) == typeid(TIdTCPStream)) {
        // Room for the line break a decoder puts back before decoding the
        // line: otherwise every body line would be copied a second time.
        const std::string_view view = static_cast<TIdTCPStream&>(stream).Connection().ReceiveLineView();
        line.reserve(view.size() + 2);
        line.assign(view);
        return;
    }
    line.clear();
    char c = 0;
    while (stream.Read(&c, 1) == 1 && c != '\n') line += c;
    if (!line.empty() && line.back() == '\r') line.pop_back();
}
