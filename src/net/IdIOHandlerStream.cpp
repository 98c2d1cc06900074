/*
 * Feeds a connection from one stream and sends its output to another; running out of input is
 * raised as a read time-out.
 */
#include "net/IdIOHandlerStream.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/FixedTexts.h"
#include "base/Streams.h"

std::size_t TIdIOHandlerStream::Recv(char* buffer, std::size_t size) {
    // Cleared input reads as the end of input.
    if (InputStream == nullptr) return 0;
    return InputStream->Read(buffer, std::min(size, ChunkSize));
}

void TIdIOHandlerStream::Send(const char* data, std::size_t size) {
    if (OutputStream == nullptr) throw EIdNotConnected(FixedTexts::NotConnected);
    OutputStream->WriteBuffer(data, size);
}

void TIdIOHandlerStream::RaiseEndOfInput() const { throw EIdReadTimeout(FixedTexts::ReadTimeout); }
