#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/Streams.h"

class TIdEncoder;

// A class reference to a class derived from TBase: a function that makes a
// new, ownerless object of the class it names.
template <class TBase>
using TIdClassRef = std::unique_ptr<TBase> (*)();

template <class T, class TBase>
std::unique_ptr<TBase> CreateInstance() {
    return std::make_unique<T>();
}

using TIdEncoderClass = TIdClassRef<TIdEncoder>;

// Turns one piece of transfer-encoded text into bytes appended to a stream.
// Each call stands alone, so one decoder serves any number of lines.
class TIdDecoder {
public:
    virtual ~TIdDecoder() = default;
    TIdDecoder(const TIdDecoder&) = delete;
    TIdDecoder& operator=(const TIdDecoder&) = delete;

    // Decodes the whole text and appends the bytes at the destination's
    // current position.
    virtual void DecodeToStream(std::string_view text, TStream& destination) = 0;

protected:
    TIdDecoder() = default;
};

// Turns bytes read from a stream into text.
class TIdEncoder {
public:
    // As a byte count: everything from the source's position to its end.
    static constexpr std::int32_t AllBytes = 2147483647;

    virtual ~TIdEncoder() = default;
    TIdEncoder(const TIdEncoder&) = delete;
    TIdEncoder& operator=(const TIdEncoder&) = delete;

    // Encodes at most byteCount bytes from the source's current position and
    // leaves the position just after the bytes it read.
    virtual std::string Encode(TStream& source, std::int32_t byteCount) = 0;

    // Encodes the bytes of text (one byte per character), read in place.
    std::string EncodeText(std::string_view text);

    // Makes one encoder of the given class, encodes text with it, frees it.
    static std::string EncodeOnce(TIdEncoderClass encoderClass, std::string_view text);
    template <class TEncoder>
    static std::string EncodeOnce(std::string_view text);

protected:
    TIdEncoder() = default;

    // How many bytes a call may take: the count, cut to what the source
    // still holds; never below zero.
    static std::int64_t BytesToEncode(TStream& source, std::int32_t byteCount);
};

template <class TEncoder>
std::string TIdEncoder::EncodeOnce(std::string_view text) {
    return EncodeOnce(&CreateInstance<TEncoder, TIdEncoder>, text);
}

// Scratch space for one coder call: texts of ordinary line length stay on
// the stack, longer ones get one heap block.
template <std::size_t LocalSize>
class TIdCoderScratch {
public:
    explicit TIdCoderScratch(std::size_t size) {
        if (size > LocalSize) {
            FHeap = std::make_unique_for_overwrite<char[]>(size);
            FData = FHeap.get();
        }
    }
    TIdCoderScratch(const TIdCoderScratch&) = delete;
    TIdCoderScratch& operator=(const TIdCoderScratch&) = delete;

    char* Data() { return FData; }

private:
    char FLocal[LocalSize];
    std::unique_ptr<char[]> FHeap;
    char* FData = FLocal;
};
