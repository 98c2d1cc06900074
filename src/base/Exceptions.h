/*
 * Declares the exception classes the program throws, all rooted in Exception, which owns its
 * message and hands it out through what(). A macro stamps out each subclass with its parent's
 * constructors and a ClassName answering its own name as text, so a handler can name the exact
 * class caught through a base reference. Stream errors group under EStreamError, and EIdException
 * roots the network ones, two of which carry a number besides the message.
 */
#pragma once

#include <stdexcept>
#include <string>

// The program's one exception hierarchy. Messages are ANSI (windows-1251)
// byte strings, exactly as the error box shows them.
class Exception : public std::exception {
public:
    // Taken by value and moved in, so a caller passing a temporary string pays for no copy.
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    // Points into FMessage, so the pointer stays valid as long as this exception object does.
    const char* what() const noexcept override { return FMessage.c_str(); }
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string FMessage;
};

// Inheriting Base's constructors gives each class the same message constructor, and #Name turns
// the class name into the text ClassName returns.
#define RQ_EXCEPTION(Name, Base)                                          \
    class Name : public Base {                                            \
    public:                                                               \
        using Base::Base;                                                 \
        const char* ClassName() const noexcept override { return #Name; } \
    }

RQ_EXCEPTION(EConvertError, Exception);
RQ_EXCEPTION(EListError, Exception);
RQ_EXCEPTION(EStringListError, Exception);
RQ_EXCEPTION(EStreamError, Exception);
RQ_EXCEPTION(EReadError, EStreamError);
RQ_EXCEPTION(EWriteError, EStreamError);
RQ_EXCEPTION(EFOpenError, EStreamError);
RQ_EXCEPTION(EFCreateError, EStreamError);

RQ_EXCEPTION(EIdException, Exception);
RQ_EXCEPTION(EIdReadTimeout, EIdException);
RQ_EXCEPTION(EIdWriteTimeout, EIdException);
RQ_EXCEPTION(EIdConnectTimeout, EIdException);
// A reply that takes too long in all, however steadily its bytes come.
RQ_EXCEPTION(EIdReplyTimeout, EIdReadTimeout);
RQ_EXCEPTION(EIdConnClosedGracefully, EIdException);
RQ_EXCEPTION(EIdReadLnMaxLineLengthExceeded, EIdException);
RQ_EXCEPTION(EIdReplyTooLong, EIdException);
RQ_EXCEPTION(EIdLineBreakInField, EIdException);
RQ_EXCEPTION(EIdMessageTooLarge, EIdException);
RQ_EXCEPTION(EIdTooManyMessages, EIdException);
RQ_EXCEPTION(EIdNotConnected, EIdException);
RQ_EXCEPTION(EIdHostNotFound, EIdException);
RQ_EXCEPTION(EIdMessageException, EIdException);
RQ_EXCEPTION(EIdEmailParseError, EIdException);
RQ_EXCEPTION(EIdCanNotCreateMessagePart, EIdMessageException);
RQ_EXCEPTION(EIdFailedToRetreiveTimeZoneInfo, EIdException);

#undef RQ_EXCEPTION

// A socket call failed: carries the system's error number.
class EIdSocketError : public EIdException {
public:
    EIdSocketError(int errorCode, const std::string& reason);
    int LastError() const noexcept { return FLastError; }
    const char* ClassName() const noexcept override { return "EIdSocketError"; }

private:
    int FLastError;
};

// A reply whose code the caller does not accept: carries that code.
class EIdProtocolReplyError : public EIdException {
public:
    // The reply code is kept apart from the message, so a handler can test it without parsing the
    // text.
    EIdProtocolReplyError(int replyCode, std::string message)
        : EIdException(std::move(message)), FReplyCode(replyCode) {}
    int ReplyCode() const noexcept { return FReplyCode; }
    const char* ClassName() const noexcept override { return "EIdProtocolReplyError"; }

private:
    int FReplyCode;
};
