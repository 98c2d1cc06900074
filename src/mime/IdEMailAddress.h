#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Exceptions.h"
#include "base/Persistent.h"

// Characters a local part may hold without quotes.
inline constexpr std::string_view AtomChars =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'*+-/=?_{}|~`";
// Characters a display name may hold without quotes.
inline constexpr std::string_view DisplayNameChars =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'*+-/=?_{}|~` ";
// Characters written with a backslash before them inside a quoted string.
inline constexpr std::string_view QuoteEscapeChars = "\\\"";

// The text as a quoted string: double quotes around it and a backslash before
// each of QuoteEscapeChars, so nothing in it can end the string early. The
// one quoting routine of header values (display names, parameters).
std::string QuoteWithEscapes(std::string_view text);
// The mirror of QuoteWithEscapes: the text of the quoted string that quoted
// begins with (its first character is the opening quote), up to the closing
// quote or the end. A backslash before one of QuoteEscapeChars stands for
// that character; any other backslash stays as it is, since names with
// Windows paths often arrive between quotes unescaped.
std::string UnquoteWithEscapes(std::string_view quoted);

// One mailbox: the address proper and an optional display name.
class TIdEMailAddressItem : public TPersistent {
public:
    std::string Address;
    std::string Name;

    const char* ClassName() const override { return "TIdEMailAddressItem"; }
    // Copies Address and Name from another item of exactly this class;
    // anything else goes to the base, which refuses with EConvertError.
    void CopyFrom(const TPersistent* source) override;

    std::string Text() const { return FormatText(); }
    // Raises EIdEmailParseError for an "@" outside a closed bracketed address.
    void SetText(std::string_view text) { ParseText(text); }

    std::string BracketedAddress() const;
    std::string FormatText() const;
    void ParseText(std::string_view text);
};

// The mailboxes of one header field, in the order met. The list owns its
// items; removing an item frees it.
class TIdEMailAddressList : public TPersistent {
public:
    explicit TIdEMailAddressList(TPersistent* owner = nullptr) : FOwner(owner) {}
    TIdEMailAddressList(const TIdEMailAddressList&) = delete;
    TIdEMailAddressList& operator=(const TIdEMailAddressList&) = delete;

    const char* ClassName() const override { return "TIdEMailAddressList"; }
    TPersistent* Owner() const { return FOwner; }

    int ItemCount() const { return static_cast<int>(FItems.size()); }
    // Raises EListError for an index outside the list.
    TIdEMailAddressItem& ItemAt(int index);
    const TIdEMailAddressItem& ItemAt(int index) const;
    TIdEMailAddressItem& AddItem();
    void DeleteItem(int index);
    void RemoveAll() { FItems.clear(); }

    // Replaces the items with one for each mailbox of text. When a mailbox
    // cannot be parsed, the items made so far stay, the failing one included.
    void ParseAddressList(std::string_view text);

private:
    // Appends an item for text; drops it again when it names no mailbox.
    void AppendMailbox(std::string_view text, bool keepEmpty);

    TPersistent* FOwner;
    std::vector<std::unique_ptr<TIdEMailAddressItem>> FItems;
};
