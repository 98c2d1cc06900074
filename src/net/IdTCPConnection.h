#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/IdIOHandler.h"
#include "net/IdRFCReply.h"

class EIdSocketError;

enum class TIdMaxLineAction { maException, maSplit };

// A blocking connection speaking in lines: the line reader with its length
// limit, the line writer, and the reading and checking of protocol replies.
class TIdTCPConnection {
public:
    static constexpr int DefaultMaxLineLength = 16384;

    TIdTCPConnection() = default;
    virtual ~TIdTCPConnection() = default;
    TIdTCPConnection(const TIdTCPConnection&) = delete;
    TIdTCPConnection& operator=(const TIdTCPConnection&) = delete;

    std::string Host;
    int Port = 0;
    int MaxLineLength = DefaultMaxLineLength;
    TIdMaxLineAction MaxLineAction = TIdMaxLineAction::maException;

    TIdRFCReply& LastReply() { return FLastReply; }
    const TIdRFCReply& LastReply() const { return FLastReply; }

    // Takes over a handler; any earlier one is closed and dropped together
    // with the bytes read ahead from it.
    void SetIOHandler(std::unique_ptr<TIdIOHandler> handler);
    TIdIOHandler* IOHandler() const { return FIOHandler.get(); }
    bool Connected() const { return FIOHandler != nullptr && FIOHandler->Connected(); }
    virtual void CloseConnection();

    // The next line without its LF and one CR before it. A line of more than
    // MaxLineLength bytes before its LF raises EIdReadLnMaxLineLengthExceeded;
    // the end of input raises the handler's error (the partial line is lost).
    virtual std::string ReceiveLine();
    // Up to count bytes of the input, at least one; the end of input raises
    // the handler's error. Lines and bytes come from the same buffer.
    std::size_t ReceiveBytes(char* buffer, std::size_t count);
    // The same line without a copy: it stays valid until the next read.
    std::string_view ReceiveLineView();
    // Sends the bytes of text followed by CR LF, converting nothing.
    virtual void SendLine(std::string_view text);
    // Sends bytes as they are. When the peer closes the line while they go
    // out, a whole reply it sent before is raised as the reply checks raise
    // a refusal, instead of the broken pipe.
    void SendBytes(std::string_view bytes);
    // While buffering, output is collected and sent in large pieces; ending
    // it (or reading) sends what is left.
    void BeginWriteBuffer();
    void EndWriteBuffer();

    // The first line that is not empty after trimming, within attempts reads.
    std::string ReadNonEmptyLine(int attempts);
    // Reads one whole reply (one line, or "ccc-" lines up to "ccc ") into
    // LastReply. A reply is bounded: more than MaxReplyLines lines read for
    // it (blank ones included) or more than MaxReplyBytes kept raise
    // EIdReplyTooLong, and a reply not complete within the reply time-out
    // raises EIdReplyTimeout, so a server cannot keep the client reading for
    // ever. The time counts from the moment the command has gone out.
    void ReadReply();
    // The reply time-out around an answer read otherwise than by ReadReply
    // (a message's text): it sends what is buffered, then starts the clock.
    // Given a floor, such an answer may go on as long as it brings
    // minBytesPerReplyTimeout bytes within every reply time-out: it is cut
    // off once fewer than that came within the last one.
    void BeginReplyDeadline(std::size_t minBytesPerReplyTimeout = 0);
    void EndReplyDeadline();
    static constexpr int MaxReplyLines = 4096;
    static constexpr std::size_t MaxReplyBytes = 1 << 20;
    // Raises through RaiseReplyError unless the list is empty or holds code.
    virtual std::int16_t CheckReplyCode(std::int16_t code, std::span<const std::int16_t> allowed);
    virtual std::int16_t ReadCheckedReply(std::span<const std::int16_t> allowed);
    virtual std::int16_t SendCommand(std::string_view text, std::span<const std::int16_t> allowed);
    std::int16_t SendCommand(std::string_view text, std::initializer_list<std::int16_t> allowed) {
        return SendCommand(text, std::span<const std::int16_t>(allowed.begin(), allowed.size()));
    }
    // Code -1 checks nothing; any other code is the one code allowed.
    std::int16_t SendCommand(std::string_view text, std::int16_t code);
    // EIdProtocolReplyError with the last reply's code and its lines (the
    // first of them when there are many, see ReplyErrorText).
    [[noreturn]] virtual void RaiseReplyError();
    // An exception of the given class whose message is the last reply's lines.
    template <class E>
    [[noreturn]] void RaiseReplyErrorAs() {
        throw E(ReplyErrorText(FLastReply.Text()));
    }

private:
    struct TReplyBudget {
        int Lines = MaxReplyLines;
        std::size_t Bytes = MaxReplyBytes;
    };
    std::string ReadReplyLine(TReplyBudget& budget);
    void FlushWriteBuffer();
    void SendOut(const char* data, std::size_t size);
    [[noreturn]] void RaiseReplyLeftByPeer(const EIdSocketError& failure);
    void FillInput();

    std::unique_ptr<TIdIOHandler> FIOHandler;
    TIdRFCReply FLastReply;
    std::vector<char> FInput;  // bytes read ahead
    std::size_t FInStart = 0;  // first byte not yet handed out
    std::size_t FInEnd = 0;    // end of the bytes read ahead
    std::size_t FScanned = 0;  // bytes after FInStart already known to hold no LF
    std::string FOutput;
    bool FWriteBuffering = false;
    bool FPeerGone = false;  // only the bytes read ahead are left to read
};
