#include "mime/IdCoder.h"

#include <algorithm>
#include <cstring>

namespace {

// A read-only stream over bytes owned by someone else: encoding a string
// needs no copy of it.
class TIdReadMemoryStream : public TStream {
public:
    explicit TIdReadMemoryStream(std::string_view bytes) : FBytes(bytes) {}

    std::size_t Read(void* buffer, std::size_t count) override {
        if (FPosition >= FBytes.size()) return 0;
        const auto n = std::min(count, FBytes.size() - FPosition);
        std::memcpy(buffer, FBytes.data() + FPosition, n);
        FPosition += n;
        return n;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        FPosition = SeekPosition(offset, origin, FPosition, FBytes.size());
        return static_cast<std::int64_t>(FPosition);
    }
    std::int64_t Size() override { return static_cast<std::int64_t>(FBytes.size()); }
    void SetSize(std::int64_t) override {}

private:
    std::string_view FBytes;
    std::size_t FPosition = 0;
};

}  // namespace

std::string TIdEncoder::EncodeText(std::string_view text) {
    TIdReadMemoryStream source(text);
    return Encode(source, AllBytes);
}

std::string TIdEncoder::EncodeOnce(TIdEncoderClass encoderClass, std::string_view text) {
    const std::unique_ptr<TIdEncoder> encoder = encoderClass();
    return encoder->EncodeText(text);
}

std::int64_t TIdEncoder::BytesToEncode(TStream& source, std::int32_t byteCount) {
    const std::int64_t left = source.Size() - source.Position();
    return std::max<std::int64_t>(0, std::min<std::int64_t>(left, byteCount));
}
