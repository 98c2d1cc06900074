#include "IdEMailAddress.h"

#include <algorithm>
#include <typeinfo>

#include "FixedTexts.h"
#include "StrUtils.h"

namespace {

constexpr std::string_view BlankAndTab = " \t";

std::string Before(const std::string& rest, std::size_t pos) { return rest.substr(0, pos - 1); }

// Removes the rest up to and including the character at pos (from 1).
void ConsumeThrough(std::string& rest, std::size_t pos) { rest.erase(0, std::min(pos, rest.size())); }

std::string QuoteWithEscapes(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (QuoteEscapeChars.find(c) != std::string_view::npos) quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// The scanner of one mailbox text. It eats the rest from the front, one
// found character at a time; what it keeps goes to the item's Name or
// Address.
class TMailboxScanner {
public:
    explicit TMailboxScanner(TIdEMailAddressItem& item) : FItem(item) {}

    void Run(std::string_view text) {
        FRest = TrimBlanks(text);
        if (FRest.empty()) return;
        if (PosOfAnyChar("(\"< @\t", FRest) == 0) {
            FItem.Address = FRest;
            return;
        }
        for (std::size_t pos = PosOfAnyChar(SearchSet(), FRest); pos > 0; pos = PosOfAnyChar(SearchSet(), FRest))
            Act(pos);
        if (FInAddress && !FBracketSeen) FItem.Address += StripCharsAtEnds(BlankAndTab, TrimBlanks(FRest));
    }

private:
    std::string_view SearchSet() const {
        if (FCommentDepth > 0) return "()\\";
        if (FInQuote) return "\"\\";
        if (FAtSeen && FBracketSeen) return ".>(";
        if (FAtSeen) return ".( ";
        if (FInAddress) return "\"(@>";
        return "(\"< @\t";
    }

    void Act(std::size_t pos) {
        switch (FRest[pos - 1]) {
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
                FItem.Address += TrimBlanks(Before(FRest, pos));
            else
                FItem.Name += FRest.substr(0, pos);
        }
        ConsumeThrough(FRest, pos);
    }

    void OnOpenComment(std::size_t pos) {
        ++FCommentDepth;
        // Text in front of a nested "(" is comment text: it goes with the comment.
        if (pos > 1 && FCommentDepth == 1) {
            if (FInAddress)
                FItem.Address += TrimBlanks(Before(FRest, pos));
            else
                FItem.Name += Before(FRest, pos);
        }
        ConsumeThrough(FRest, pos);
    }

    void OnCloseComment(std::size_t pos) {
        --FCommentDepth;
        ConsumeThrough(FRest, pos);
    }

    // Only the quote goes: characters in front of it (as in ab"cd") stay and
    // become part of the quoted text, so a word glued to a quoted string is
    // read as one word rather than losing its first letters.
    void OnOpenQuote(std::size_t pos) {
        FInQuote = true;
        FRest.erase(pos - 1, 1);
    }

    void OnCloseQuote(std::size_t pos) {
        (FBracketSeen ? FItem.Address : FItem.Name) += TrimBlanks(Before(FRest, pos));
        ConsumeThrough(FRest, pos);
        FInQuote = false;
    }

    void OnOpenBracket(std::size_t pos) {
        FItem.Name += Before(FRest, pos);
        FItem.Name = StripCharsAtEnds(BlankAndTab, TrimBlanks(FItem.Name));
        FBracketSeen = true;
        FInAddress = true;
        ConsumeThrough(FRest, pos);
    }

    void OnCloseBracket(std::size_t pos) {
        FInAddress = false;
        FAtSeen = false;
        FItem.Address += StripCharsAtEnds(BlankAndTab, TrimBlanks(Before(FRest, pos)));
        ConsumeThrough(FRest, pos);
    }

    void OnAt(std::size_t pos) {
        FAtSeen = true;
        if (!FInAddress) {
            if (FBracketSeen) throw EIdEmailParseError(FixedTexts::AtOutsideAddress);
            FInAddress = true;
        }
        FItem.Address += FRest.substr(0, pos);
        ConsumeThrough(FRest, pos);
    }

    void OnFullStop(std::size_t pos) {
        if (FBracketSeen) {
            FItem.Address += StripCharsAtEnds(BlankAndTab, TrimBlanks(Before(FRest, pos)));
            FItem.Address += '.';
            FRest = TrimBlanksLeft(std::string_view(FRest).substr(pos));
        } else {
            FItem.Address += FRest.substr(0, pos);
            ConsumeThrough(FRest, pos);
        }
    }

    void OnBackslash(std::size_t pos) {
        if (FInQuote) {
            std::string& target = FInAddress ? FItem.Address : FItem.Name;
            target += Before(FRest, pos);
            if (pos < FRest.size()) target += FRest[pos];
        }
        ConsumeThrough(FRest, pos + 1);
    }

    TIdEMailAddressItem& FItem;
    std::string FRest;
    int FCommentDepth = 0;
    bool FInQuote = false;
    bool FInAddress = false;
    bool FBracketSeen = false;
    bool FAtSeen = false;
};

}  // namespace

std::size_t PosOfAnyChar(std::string_view chars, std::string_view text) {
    const auto p = text.find_first_of(chars);
    return p == std::string_view::npos ? 0 : p + 1;
}

std::size_t PosOfCharNotIn(std::string_view chars, std::string_view text) {
    const auto p = text.find_first_not_of(chars);
    return p == std::string_view::npos ? 0 : p + 1;
}

std::string StripCharsAtEnds(std::string_view chars, std::string_view text) {
    const auto first = text.find_first_not_of(chars);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(chars);
    return std::string(text.substr(first, last - first + 1));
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

    std::size_t p = PosOfCharNotIn(AtomChars, local);
    if (p == 0 || local[p - 1] == '.') return Name.empty() ? local + domain : "<" + local + domain + ">";

    std::string quoted = "\"";
    while (p > 0) {
        quoted.append(local, 0, p - 1);
        if (QuoteEscapeChars.find(local[p - 1]) != std::string_view::npos) quoted += '\\';
        quoted += local[p - 1];
        local.erase(0, p);
        p = PosOfCharNotIn(AtomChars, local);
    }
    return "<" + quoted + local + "\"" + domain + ">";
}

std::string TIdEMailAddressItem::FormatText() const {
    if (Name.empty() || AsciiUpperCase(Address) == Name) return BracketedAddress();
    if (PosOfCharNotIn(DisplayNameChars, Name) == 0) return Name + " " + BracketedAddress();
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
                if (!TrimBlanks(mailbox).empty()) {
                    AppendMailbox(TrimBlanksLeft(mailbox), true);
                    mailbox.clear();
                }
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
