#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/MailDate.h"
#include "base/Persistent.h"
#include "base/Streams.h"
#include "base/Strings.h"
#include "mime/IdCoderHeader.h"
#include "mime/IdEMailAddress.h"
#include "mime/IdHeaderList.h"
#include "mime/IdMIMEBoundary.h"
#include "mime/IdMessageParts.h"

// Any value 0..255 may be stored (see ParsePriorityValue).
enum class TIdMessagePriority : std::uint8_t { mpHighest = 0, mpHigh = 1, mpNormal = 2, mpLow = 3, mpLowest = 4 };
enum class TIdMessageEncoding : std::uint8_t { meMIME = 0, meUU = 1 };
// Fired while outgoing header lines are built: transfer form, header
// encoding letter and charset, each changeable.
using TIdInitializeIsoEvent = std::function<void(TTransfer&, char&, std::string&)>;

// One e-mail message: header values, body lines, decoded parts, the raw
// header lines it was read from and the settings for reading and writing.
// It holds data only: the reader (TIdMessageClient) and the writer fill and
// read it.
class TIdMessage : public TPersistent {
public:
    TIdMessage();
    ~TIdMessage() override = default;
    TIdMessage(const TIdMessage&) = delete;
    TIdMessage& operator=(const TIdMessage&) = delete;

    const char* ClassName() const override { return "TIdMessage"; }

    virtual void Reset();
    void ResetHeaderFields();
    // Frees every part, then empties Body.
    void ResetBody();
    // Fills the header properties from HeaderLines and pushes the message's
    // boundary.
    void ReadHeaderFields();
    // Resets the message and reads one raw message from the stream's
    // position (the body and parts too unless headerOnly). On failure the
    // message keeps what was read before it.
    void ParseFromStream(TStream& stream, bool headerOnly);

    // The header lines to send, one entry per physical line: the raw lines
    // kept from reading, the headers built from the properties (each
    // replacing a kept line of its name), then ExtraHeaders. Counts the parts
    // first; a MIME message gets the multipart type its parts call for and
    // the charset parameter, both kept in ContentType. Raises
    // EIdMessageException for a UU message with text parts or related
    // attachments.
    TIdHeaderList BuildHeaderLines();
    // Lets OnInitializeISO change the transfer form, the header encoding and
    // the charset of the header text.
    virtual void DoInitializeISO(TTransfer& transfer, char& headerEncoding, std::string& charset);

    // The charset parameter of a Content-Type value, upper case; "" when none.
    static std::string ExtractCharSet(std::string_view contentType);

    // Setting it selects the encoder "MIME" for meMIME, "UUE" otherwise.
    TIdMessageEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TIdMessageEncoding value);
    // Held by the parts collection; setting looks the name up first.
    const std::string& AttachmentEncoding() const { return Parts.AttachmentEncoding; }
    void SetAttachmentEncoding(std::string_view name) { Parts.SelectEncoder(name); }
    // True exactly while Date is 0; setting True sets Date to 0.
    bool UseNowForDate() const { return Date == 0; }
    void SetUseNowForDate(bool value);

    TIdEMailAddressList BccList{this};
    TStringList Body;  // lines outside every part
    std::string CharSet;
    TIdEMailAddressList CCList{this};
    std::string ContentType;
    std::string ContentTransferEncoding;
    std::string ContentDisposition;
    TDateTime Date = 0;          // days since 30 December 1899, local time
    TIdHeaderList ExtraHeaders;  // for writing; empty after reading
    TIdEMailAddressItem From;
    TIdHeaderList HeaderLines;  // every non-empty raw header line
    TIdMessageParts Parts;
    TIdMIMEBoundary BoundaryStack;
    TStringList NewsGroups;
    bool NoEncode = false;
    bool NoDecode = false;
    TIdInitializeIsoEvent OnInitializeISO;
    std::string Organization;
    TIdMessagePriority Priority = TIdMessagePriority::mpNormal;
    std::string Subject;
    TIdEMailAddressItem ReceiptRecipient;
    TIdEMailAddressList Recipients{this};
    std::string References;
    TIdEMailAddressList ReplyTo{this};
    TIdEMailAddressItem Sender;

private:
    TIdMessageEncoding FEncoding = TIdMessageEncoding::meMIME;
};

// A "Priority" or "X-Priority" value as a number: 1 for "urgent" anywhere,
// 3 for "non-priority", else the first word read as an integer (3 when it is
// none), minus 1. Only the low 8 bits are stored in Priority.
std::int32_t ParsePriorityValue(std::string_view value);

// The items of a "Newsgroups" value: split at commas (a comma inside an item
// with exactly one double quote so far does not split), trimmed, empty ones
// dropped.
void SplitNewsGroups(std::string_view value, TStrings& groups);
