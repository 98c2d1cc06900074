#include "net/IdTCPConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/Exceptions.h"
#include "base/FixedTexts.h"
#include "base/ScopeExit.h"
#include "base/StrUtils.h"

namespace {

constexpr std::size_t ReadChunk = 64 * 1024;
constexpr std::size_t WriteChunk = 64 * 1024;

}  // namespace

void TIdTCPConnection::SetIOHandler(std::unique_ptr<TIdIOHandler> handler) {
    if (FIOHandler) FIOHandler->Close();
    FIOHandler = std::move(handler);
    FInStart = FInEnd = FScanned = 0;
    FOutput.clear();
    FWriteBuffering = false;
    FPeerGone = false;
}

void TIdTCPConnection::CloseConnection() {
    // Closing sends nothing: output still buffered here belongs to a message
    // whose sending failed half-way, and the server drops it with the line.
    SetIOHandler(nullptr);
}

void TIdTCPConnection::FillInput() {
    if (FPeerGone) FIOHandler->RaiseEndOfInput();
    if (FInStart > 0) {
        // Keep only the unfinished line; it is short compared with the buffer.
        std::memmove(FInput.data(), FInput.data() + FInStart, FInEnd - FInStart);
        FInEnd -= FInStart;
        FInStart = 0;
    }
    if (FInput.size() - FInEnd < ReadChunk) FInput.resize(FInEnd + ReadChunk);
    const auto n = FIOHandler->Recv(FInput.data() + FInEnd, FInput.size() - FInEnd);
    if (n == 0) FIOHandler->RaiseEndOfInput();
    FInEnd += n;
}

std::string TIdTCPConnection::ReceiveLine() { return std::string(ReceiveLineView()); }

std::string_view TIdTCPConnection::ReceiveLineView() {
    if (!FIOHandler) throw EIdNotConnected(FixedTexts::NotConnected);
    // Asked for every line a message has: only a call that finds something
    // to send is worth making.
    if (!FOutput.empty()) FlushWriteBuffer();
    const auto limit = static_cast<std::size_t>(MaxLineLength > 0 ? MaxLineLength : 0);
    for (;;) {
        const char* begin = FInput.data() + FInStart;
        const std::size_t available = FInEnd - FInStart;
        const auto* lf = available > FScanned
                             ? static_cast<const char*>(std::memchr(begin + FScanned, '\n', available - FScanned))
                             : nullptr;
        std::size_t length = lf != nullptr ? static_cast<std::size_t>(lf - begin) : available;
        if (limit > 0 && length > limit) {
            if (MaxLineAction == TIdMaxLineAction::maException)
                throw EIdReadLnMaxLineLengthExceeded(FixedTexts::MaxLineLengthExceeded);
            // Split: hand out the first part as a line of its own.
            FInStart += limit;
            FScanned = 0;
            return std::string_view(begin, limit);
        }
        if (lf == nullptr) {
            FScanned = available;
            FillInput();
            continue;
        }
        FInStart += length + 1;
        FScanned = 0;
        if (length > 0 && begin[length - 1] == '\r') --length;
        return std::string_view(begin, length);
    }
}

std::size_t TIdTCPConnection::ReceiveBytes(char* buffer, std::size_t count) {
    if (!FIOHandler) throw EIdNotConnected(FixedTexts::NotConnected);
    if (count == 0) return 0;
    FlushWriteBuffer();
    if (FInStart == FInEnd) FillInput();
    const std::size_t n = std::min(count, FInEnd - FInStart);
    std::memcpy(buffer, FInput.data() + FInStart, n);
    FInStart += n;
    FScanned = FScanned > n ? FScanned - n : 0;
    return n;
}

void TIdTCPConnection::SendBytes(std::string_view bytes) {
    if (!FIOHandler) throw EIdNotConnected(FixedTexts::NotConnected);
    if (!FWriteBuffering) {
        SendOut(bytes.data(), bytes.size());
        return;
    }
    if (bytes.size() >= WriteChunk) {
        // A big piece goes out as it stands: copying it into the buffer
        // first would only touch the same bytes twice.
        FlushWriteBuffer();
        SendOut(bytes.data(), bytes.size());
        return;
    }
    FOutput.append(bytes);
    if (FOutput.size() >= WriteChunk) FlushWriteBuffer();
}

void TIdTCPConnection::SendLine(std::string_view text) {
    if (FWriteBuffering) {
        SendBytes(text);
        SendBytes("\r\n");
        return;
    }
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text).append("\r\n");
    SendBytes(line);
}

void TIdTCPConnection::BeginWriteBuffer() {
    FWriteBuffering = true;
    FOutput.reserve(WriteChunk * 2);
}

void TIdTCPConnection::EndWriteBuffer() {
    FlushWriteBuffer();
    FWriteBuffering = false;
}

void TIdTCPConnection::FlushWriteBuffer() {
    if (FOutput.empty() || !FIOHandler) return;
    std::string pending;
    pending.swap(FOutput);
    SendOut(pending.data(), pending.size());
    pending.clear();
    FOutput.swap(pending);  // keep the capacity for the next lines
}

// A server that refuses part-way through a long send (the message text
// answered with "554 ..." and the line closed) says why before it goes; its
// reply tells the user more than the broken pipe the send then meets.
void TIdTCPConnection::SendOut(const char* data, std::size_t size) {
    try {
        FIOHandler->Send(data, size);
    } catch (const EIdSocketError& e) {
        if (e.LastError() != EPIPE && e.LastError() != ECONNRESET) throw;
        RaiseReplyLeftByPeer(e);
    }
}

// Reads only what has already arrived, and a bounded amount of it: the
// peer is gone and no more will come. A whole reply among it is raised as
// the reply checks raise a refusal; anything less leaves the send's failure.
void TIdTCPConnection::RaiseReplyLeftByPeer(const EIdSocketError& failure) {
    FOutput.clear();
    FWriteBuffering = false;
    FPeerGone = true;
    if (FInput.size() - FInEnd < ReadChunk) FInput.resize(FInEnd + ReadChunk);
    for (std::size_t room = ReadChunk; room > 0;) {
        const std::size_t n = FIOHandler->RecvWaiting(FInput.data() + FInEnd, room);
        if (n == 0) break;
        FInEnd += n;
        room -= n;
    }
    try {
        ReadReply();
    } catch (const EIdException&) {
        throw failure;
    }
    RaiseReplyError();
    throw failure;  // not reached: an override must raise as well
}

std::string TIdTCPConnection::ReadNonEmptyLine(int attempts) {
    std::string result;
    for (int counter = 0; result.empty() && counter < attempts; ++counter) result = TrimBlanks(ReceiveLine());
    return result;
}

std::string TIdTCPConnection::ReadReplyLine(TReplyBudget& budget) {
    for (;;) {
        if (budget.Lines == 0) throw EIdReplyTooLong(FixedTexts::ReplyTooLong);
        --budget.Lines;
        std::string line = TrimBlanks(ReceiveLineView());
        if (line.empty()) continue;
        if (line.size() > budget.Bytes) throw EIdReplyTooLong(FixedTexts::ReplyTooLong);
        budget.Bytes -= line.size();
        return line;
    }
}

void TIdTCPConnection::BeginReplyDeadline(std::size_t minBytesPerReplyTimeout) {
    if (!FIOHandler) throw EIdNotConnected(FixedTexts::NotConnected);
    FlushWriteBuffer();
    FIOHandler->BeginReply(minBytesPerReplyTimeout);
}

void TIdTCPConnection::EndReplyDeadline() {
    if (FIOHandler) FIOHandler->EndReply();
}

void TIdTCPConnection::ReadReply() {
    BeginReplyDeadline();
    const TScopeExit end([this] { EndReplyDeadline(); });
    TReplyBudget budget;
    TStringList lines;
    const std::string first = ReadReplyLine(budget);
    lines.AppendLine(first);
    if (first.size() > 3 && first[3] == '-') {
        const std::string terminator = first.substr(0, 3) + ' ';
        for (;;) {
            std::string line = ReadReplyLine(budget);
            const bool last =
                line.size() < 4 || LocaleSameTextIgnoreCase(std::string_view(line).substr(0, 4), terminator);
            lines.AppendLine(line);
            if (last) break;
        }
    }
    FLastReply.ParseReply(lines);
}

std::int16_t TIdTCPConnection::CheckReplyCode(std::int16_t code, std::span<const std::int16_t> allowed) {
    if (allowed.empty()) return code;
    for (const auto entry : allowed)
        if (entry == code) return code;
    RaiseReplyError();
    return code;  // not reached: an override must raise as well
}

std::int16_t TIdTCPConnection::ReadCheckedReply(std::span<const std::int16_t> allowed) {
    ReadReply();
    return CheckReplyCode(static_cast<std::int16_t>(FLastReply.NumericCode()), allowed);
}

std::int16_t TIdTCPConnection::SendCommand(std::string_view text, std::span<const std::int16_t> allowed) {
    SendLine(text);
    return ReadCheckedReply(allowed);
}

std::int16_t TIdTCPConnection::SendCommand(std::string_view text, std::int16_t code) {
    if (code == -1) return SendCommand(text, std::span<const std::int16_t>());
    const std::int16_t one[] = {code};
    return SendCommand(text, std::span<const std::int16_t>(one));
}

void TIdTCPConnection::RaiseReplyError() {
    throw EIdProtocolReplyError(FLastReply.NumericCode(), ReplyErrorText(FLastReply.Text()));
}
