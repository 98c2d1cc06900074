#include "mime/IdEMailAddress.h"

#include <algorithm>
#include <typeinfo>

#include "base/CharScan.h"
#include "base/FixedTexts.h"
#include "base/StrUtils.h"

namespace {

constexpr std::string_view BlankAndTab = " \t";
// The classes as sets, built once: each address of a long list is checked against them.
constexpr TByteSet AtomCharSet(AtomChars);
constexpr TByteSet DisplayNameCharSet(DisplayNameChars);
constexpr TByteSet QuoteEscapeCharSet(QuoteEscapeChars);

// The scanner of one mailbox text. It eats the rest from the front, one
// found character at a time; what it keeps goes to the item's Name or
// Address. The rest is the text from FFirst on: eating moves FFirst, so a
// long text is not moved again for every character found.
class TMailboxScanner {
public:
    explicit TMailboxScanner(TIdEMailAddressItem& item) : FItem(item) {}

    void Run(std::string_view text) {
        FText = TrimBlanks(text);
        if (FText.empty()) return;
        if (PosOfAnyChar("(\"< @\t", FText) == 0) {
            FItem.Address = FText;
            return;
        }
        for (std::size_t pos = PosOfAnyChar(SearchSet(), Rest()); pos > 0; pos = PosOfAnyChar(SearchSet(), Rest()))
            Act(pos);
        if (FInAddress && !FBracketSeen) FItem.Address += StripCharsAtEnds(BlankAndTab, TrimBlanks(Rest()));
    }

private:
    std::string_view Rest() const { return std::string_view(FText).substr(FFirst); }
    // The rest in front of the character at pos (from 1).
    std::string_view Before(std::size_t pos) const { return Rest().substr(0, pos - 1); }
    // Removes the rest up to and including the character at pos (from 1).
    void ConsumeThrough(std::size_t pos) { FFirst += std::min(pos, Rest().size()); }

    std::string_view SearchSet() const {
        if (FCommentDepth > 0) return "()\\";
        if (FInQuote) return "\"\\";
        if (FAtSeen && FBracketSeen) return ".>(";
        if (FAtSeen) return ".( ";
        if (FInAddress) return "\"(@>";
        return "(\"< @\t";
    }

    void Act(std::size_t pos) {
        switch (Rest()[pos - 1]) {
            case ' ':
            case '\t':
                OnBlank(pos);
                break;
            case '(':
                OnOpenComment(pos);
                break;
            case ')':
                OnCloseComment(pos);
                break;
            case '"':
                FInQuote ? OnCloseQuote(pos) : OnOpenQuote(pos);
                break;
            case '<':
                OnOpenBracket(pos);
                break;
            case '>':
                OnCloseBracket(pos);
                break;
            case '@':
                OnAt(pos);
                break;
            case '.':
                OnFullStop(pos);
                break;
            default:
                OnBackslash(pos);
                break;
        }
    }

    void OnBlank(std::size_t pos) {
        if (pos > 1) {
            if (FAtSeen)
                FItem.Address += TrimBlanks(Before(pos));
            else
                FItem.Name += Rest().substr(0, pos);
        }
        ConsumeThrough(pos);
    }

    void OnOpenComment(std::size_t pos) {
        ++FCommentDepth;
        // Text in front of a nested "(" is comment text: it goes with the comment.
        if (pos > 1 && FCommentDepth == 1) {
            if (FInAddress)
                FItem.Address += TrimBlanks(Before(pos));
            else
                FItem.Name += Before(pos);
        }
        ConsumeThrough(pos);
    }

    void OnCloseComment(std::size_t pos) {
        --FCommentDepth;
        ConsumeThrough(pos);
    }

    // Only the quote goes: characters in front of it (as in ab"cd") stay and
    // become part of the quoted text, so a word glued to a quoted string is
    // read as one word rather than losing its first letters. They move up by
    // one over the quote; the next find eats them, so none moves twice.
    void OnOpenQuote(std::size_t pos) {
        FInQuote = true;
        const auto first = FText.begin() + static_cast<std::ptrdiff_t>(FFirst);
        std::copy_backward(first, first + static_cast<std::ptrdiff_t>(pos - 1),
                           first + static_cast<std::ptrdiff_t>(pos));
        ++FFirst;
    }

    void OnCloseQuote(std::size_t pos) {
        (FBracketSeen ? FItem.Address : FItem.Name) += TrimBlanks(Before(pos));
        ConsumeThrough(pos);
        FInQuote = false;
    }

    void OnOpenBracket(std::size_t pos) {
        FItem.Name += Before(pos);
        TrimBlanksInPlace(FItem.Name);  // also takes every blank and TAB off the ends
        FBracketSeen = true;
        FInAddress = true;
        ConsumeThrough(pos);
    }

    void OnCloseBracket(std::size_t pos) {
        FInAddress = false;
        FAtSeen = false;
        FItem.Address += StripCharsAtEnds(BlankAndTab, TrimBlanks(Before(pos)));
        ConsumeThrough(pos);
    }

    void OnAt(std::size_t pos) {
        FAtSeen = true;
        if (!FInAddress) {
            if (FBracketSeen) throw EIdEmailParseError(FixedTexts::AtOutsideAddress);
            FInAddress = true;
        }
        FItem.Address += Rest().substr(0, pos);
        ConsumeThrough(pos);
    }

    void OnFullStop(std::size_t pos) {
        if (FBracketSeen) {
            FItem.Address += StripCharsAtEnds(BlankAndTab, TrimBlanks(Before(pos)));
            FItem.Address += '.';
            ConsumeThrough(pos);
            while (FFirst < FText.size() && IsBlank(FText[FFirst])) ++FFirst;
        } else {
            FItem.Address += Rest().substr(0, pos);
            ConsumeThrough(pos);
        }
    }

    void OnBackslash(std::size_t pos) {
        if (FInQuote) {
            std::string& target = FInAddress ? FItem.Address : FItem.Name;
            target += Before(pos);
            if (pos < Rest().size()) target += Rest()[pos];
        }
        ConsumeThrough(pos + 1);
    }

    TIdEMailAddressItem& FItem;
    std::string FText;
    std::size_t FFirst = 0;
    int FCommentDepth = 0;
    bool FInQuote = false;
    bool FInAddress = false;
    bool FBracketSeen = false;
    bool FAtSeen = false;
};

}  // namespace

std::string QuoteWithEscapes(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (QuoteEscapeChars.find(c) != std::string_view::npos) quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string UnquoteWithEscapes(std::string_view quoted) {
    std::string text;
    for (std::size_t i = 1; i < quoted.size() && quoted[i] != '"'; ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size() &&
            QuoteEscapeChars.find(quoted[i + 1]) != std::string_view::npos)
            ++i;
        text += quoted[i];
    }
    return text;
}

// ---- TIdEMailAddressItem ----

void TIdEMailAddressItem::CopyFrom(const TPersistent* source) {
    if (source != nullptr && typeid(*source) == typeid(TIdEMailAddressItem)) {
        const auto& other = static_cast<const TIdEMailAddressItem&>(*source);
        Address = other.Address;
        Name = other.Name;
        return;
    }
    TPersistent::CopyFrom(source);
}

std::string TIdEMailAddressItem::BracketedAddress() const {
    if (Address.empty()) return Name.empty() ? std::string() : std::string("<>");
    const auto at = Address.rfind('@');
    std::string local = at == std::string::npos ? std::string() : Address.substr(0, at);
    const std::string domain = at == std::string::npos ? std::string() : Address.substr(at);

    const std::size_t p = PosOfCharNotIn(AtomCharSet, local);
    if (p == 0 || local[p - 1] == '.') return Name.empty() ? local + domain : "<" + local + domain + ">";

    // Walked once: the local part of a hostile address may be megabytes long.
    std::string quoted = "\"";
    quoted.reserve(local.size() + local.size() / 4 + 2);
    for (char c : local) {
        if (QuoteEscapeCharSet.Contains(c) && !AtomCharSet.Contains(c)) quoted += '\\';
        quoted += c;
    }
    return "<" + quoted + "\"" + domain + ">";
}

std::string TIdEMailAddressItem::FormatText() const {
    if (Name.empty() || AsciiUpperCase(Address) == Name) return BracketedAddress();
    if (PosOfCharNotIn(DisplayNameCharSet, Name) == 0) return Name + " " + BracketedAddress();
    return QuoteWithEscapes(Name) + " " + BracketedAddress();
}

void TIdEMailAddressItem::ParseText(std::string_view text) {
    Address.clear();
    Name.clear();
    TMailboxScanner(*this).Run(text);
}

// ---- TIdEMailAddressList ----

TIdEMailAddressItem& TIdEMailAddressList::ItemAt(int index) {
    if (index < 0 || index >= ItemCount())
        throw EListError(FormatFixed(FixedTexts::ListIndexError, {IntToDecimal(index)}));
    return *FItems[static_cast<std::size_t>(index)];
}

const TIdEMailAddressItem& TIdEMailAddressList::ItemAt(int index) const {
    return const_cast<TIdEMailAddressList*>(this)->ItemAt(index);
}

TIdEMailAddressItem& TIdEMailAddressList::AddItem() {
    FItems.push_back(std::make_unique<TIdEMailAddressItem>());
    return *FItems.back();
}

void TIdEMailAddressList::DeleteItem(int index) {
    ItemAt(index);
    FItems.erase(FItems.begin() + index);
}

void TIdEMailAddressList::AppendMailbox(std::string_view text, bool keepEmpty) {
    // The item is in the list before its text is parsed, so a parse error
    // leaves it there with what it holds.
    TIdEMailAddressItem& item = AddItem();
    item.ParseText(text);
    if (keepEmpty) return;
    const std::string formatted = TrimBlanks(item.FormatText());
    if (formatted.empty() || formatted == "<>") FItems.pop_back();
}

void TIdEMailAddressList::ParseAddressList(std::string_view text) {
    RemoveAll();
    if (TrimBlanks(text).empty()) return;
    constexpr std::string_view ListSearchSet = ":;(\", \t";
    if (PosOfAnyChar(ListSearchSet, text) == 0) {
        AppendMailbox(TrimBlanksLeft(text), true);
        return;
    }

    std::string_view rest = text;  // eaten from the front; a long list is never copied again
    std::string mailbox;
    int commentDepth = 0;
    bool inQuote = false;
    auto searchSet = [&]() -> std::string_view {
        if (commentDepth > 0) return "(\\)";
        if (inQuote) return "\"\\";
        return ListSearchSet;
    };
    for (std::size_t pos = PosOfAnyChar(searchSet(), rest); pos > 0; pos = PosOfAnyChar(searchSet(), rest)) {
        switch (rest[pos - 1]) {
            case ':':
                mailbox.clear();
                break;
            case ';':
                mailbox += rest.substr(0, pos - 1);
                if (!TrimBlanks(mailbox).empty()) AppendMailbox(TrimBlanksLeft(mailbox), true);
                // A mailbox of blanks only goes as well: every mailbox is
                // trimmed before it is parsed, so it would add nothing to the
                // next one, and kept it would be scanned again at every
                // further semicolon.
                mailbox.clear();
                break;
            case ',':
                mailbox += rest.substr(0, pos - 1);
                AppendMailbox(mailbox, false);
                mailbox.clear();
                break;
            case '(':
                ++commentDepth;
                mailbox += rest.substr(0, pos);
                break;
            case ')':
                --commentDepth;
                mailbox += rest.substr(0, pos);
                break;
            case '"':
                inQuote = !inQuote;
                mailbox += rest.substr(0, pos);
                break;
            case '\\':
                ++pos;  // the escaped character goes along
                mailbox += rest.substr(0, pos);
                break;
            default:  // blank or TAB
                mailbox += rest.substr(0, pos);
                break;
        }
        rest.remove_prefix(std::min(pos, rest.size()));
    }
    if (!TrimBlanks(mailbox).empty() || !TrimBlanks(rest).empty()) {
        mailbox += rest;
        AppendMailbox(TrimBlanksLeft(mailbox), false);
    }
}
