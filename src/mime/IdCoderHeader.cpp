#include "mime/IdCoderHeader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/CharScan.h"
#include "base/StrUtils.h"
#include "mime/IdCoderMIME.h"
#include "mime/JisConverters.h"

namespace {

constexpr std::size_t MaxEncodedWordLength = 75;

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// =====================================================================
// Reading
// =====================================================================

// Two hexadecimal digits of a Q escape. Anything else goes to the class
// library's integer reading, which raises the program's error for it.
int QEscapeValue(std::string_view digits) {
    const unsigned high = HexDigitValue(digits[0]);
    const unsigned low = HexDigitValue(digits[1]);
    if ((high | low) < 16) return static_cast<int>(high << 4 | low);
    return ParseIntStrict("$" + std::string(digits));
}

// Both decoders append to out, which the decoder of a value reuses for all
// its words: a header of a hundred thousand words then costs no allocation
// per word.
void DecodeQText(std::string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            out += ' ';
        } else if (c == '=' && i + 2 < text.size()) {
            out += static_cast<char>(QEscapeValue(text.substr(i + 1, 2)));
            i += 2;
        } else {
            out += c;
        }
    }
}

// The closing "?=" takes part in the grouping, so a text without its
// padding still has its last group decoded; the zero bytes that padding and
// foreign characters give are removed with every other #0 later.
void DecodeBText(std::string_view text, std::string& out) {
    constexpr std::string_view Closing = "?=";
    const auto at = [&](std::size_t i) { return i < text.size() ? text[i] : Closing[i - text.size()]; };
    const std::size_t length = text.size() + Closing.size();
    for (std::size_t i = 0; i + 4 <= length; i += 4) {
        const int i1 = Base64CharIndex(at(i));
        const int i2 = Base64CharIndex(at(i + 1));
        const int i3 = Base64CharIndex(at(i + 2));
        const int i4 = Base64CharIndex(at(i + 3));
        out += static_cast<char>(i1 * 4 + i2 / 16);
        out += static_cast<char>((i2 * 16) % 256 + i3 / 4);
        out += static_cast<char>((i3 * 64) % 256 + i4);
    }
}

// Decodes the encoded words of one header value, in the order the decoding
// steps give: words beginning "=?ISO" from left to right, each search going
// on from the second character of the text just decoded; a "=?WINDOWS" word
// (searched from the start of the value again) whenever no "=?ISO" word lies
// ahead. Searches ignore the case of ASCII letters.
//
// Done as the steps read, every decoded word would rewrite the whole value
// and every search could run to its end: a long folded header of words
// would cost quadratic time. So the value lives in a gap buffer (the word
// being decoded at the front of the part after the gap, so that putting its
// shorter decoded text in place moves nothing else), and the decoder keeps
// what its earlier searches proved:
// - no "=?ISO" starts in [FIsoCleanFrom, FDeadFrom), apart from the stretch
//   FHole around the words decoded since that was known;
// - no "=?WINDOWS" starts in [FWindowsStart, FWindowsCleanTo);
// - a word that cannot be decoded (its "?", second "?" or closing "?=" is
//   missing) proves that every word starting after it cannot be decoded
//   either, since each of their searches starts later in the same text:
//   FDeadFrom is the first such word, and what lies beyond it is skipped
//   instead of being examined again after every decoded word before it.
// Each search then looks only at text no search has cleared before.
class TEncodedWordDecoder {
public:
    explicit TEncodedWordDecoder(std::string_view value) : FBuffer(value), FRight(0) {}

    std::string Run() {
        bool windows = false;
        std::size_t a = FirstWordFrom(0, windows);
        while (a != None) {
            if (windows && a >= FDeadFrom) break;
            if (!DecodeWordAt(a)) {
                FDeadFrom = std::min(FDeadFrom, a);
                if (windows) {
                    FWindowsStart = a + 1;
                    FWindowsCleanTo = std::max(FWindowsCleanTo, FWindowsStart);
                }
            }
            a = FirstWordFrom(a + 1, windows);
        }
        std::string value = FBuffer.substr(0, FGap);
        value.append(FBuffer, FRight);
        std::erase(value, '\0');
        return value;
    }

private:
    static constexpr std::size_t None = std::string::npos;
    static constexpr std::string_view IsoWordStart = "=?ISO";
    static constexpr std::string_view WindowsWordStart = "=?WINDOWS";

    struct TRange {
        std::size_t first = 0;
        std::size_t last = 0;  // one past the end
        bool Empty() const { return first >= last; }
    };

    // ---- the gap buffer: the value is FBuffer[0, FGap) then FBuffer[FRight, end) ----

    std::size_t Length() const { return FGap + FBuffer.size() - FRight; }
    char At(std::size_t pos) const { return pos < FGap ? FBuffer[pos] : FBuffer[FRight + pos - FGap]; }

    void MoveGapTo(std::size_t pos) {
        if (pos < FGap) {
            const std::size_t count = FGap - pos;
            std::memmove(&FBuffer[FRight - count], &FBuffer[pos], count);
            FRight -= count;
        } else if (pos > FGap) {
            const std::size_t count = pos - FGap;
            std::memmove(&FBuffer[FGap], &FBuffer[FRight], count);
            FRight += count;
        }
        FGap = pos;
    }

    // The value from pos on, which must lie behind the gap.
    std::string_view From(std::size_t pos) const { return std::string_view(FBuffer).substr(FRight + pos - FGap); }

    bool StartsAt(std::string_view upperText, std::size_t pos) const {
        if (pos + upperText.size() > Length()) return false;
        for (std::size_t i = 0; i < upperText.size(); ++i)
            if (AsciiUpper(At(pos + i)) != upperText[i]) return false;
        return true;
    }

    // The first upperText starting in [from, limit); its first character is
    // no letter, so it is looked for as it stands.
    std::size_t Find(std::string_view upperText, std::size_t from, std::size_t limit = None) {
        if (from >= Length() || from >= limit) return None;
        if (from < FGap) MoveGapTo(from);
        const std::string_view rest = From(from);
        const std::size_t end =
            std::min(rest.size(), limit == None ? rest.size() : limit - from + upperText.size() - 1);
        const char* const base = rest.data();
        for (std::size_t i = 0; i + upperText.size() <= end;) {
            const void* hit = std::memchr(base + i, upperText.front(), end - i - upperText.size() + 1);
            if (hit == nullptr) break;
            i = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
            std::size_t k = 1;
            while (k < upperText.size() && AsciiUpper(base[i + k]) == upperText[k]) ++k;
            if (k == upperText.size()) return from + i;
            ++i;
        }
        return None;
    }

    // Puts decoded in place of the value's [first, last), which is longer.
    void Replace(std::size_t first, std::size_t last, std::string_view decoded) {
        MoveGapTo(first);
        FRight += last - first;
        if (decoded.size() > FRight - FGap) {  // never for a decoded word, which is shorter than its text
            const std::size_t more = decoded.size() - (FRight - FGap);
            FBuffer.insert(FGap, more, '\0');
            FRight += more;
        }
        FRight -= decoded.size();
        FBuffer.replace(FRight, decoded.size(), decoded);
        Replaced(first, last, decoded.size());
    }

    // ---- what the searches proved, kept true over a replacement ----

    void Replaced(std::size_t first, std::size_t last, std::size_t decodedSize) {
        const std::size_t shrink = last - first - decodedSize;
        const auto moved = [&](std::size_t pos) {
            if (pos == None || pos < first) return pos;
            return pos >= last ? pos - shrink : first + decodedSize;
        };
        // A word starting in front of the replaced text may now run into it.
        const TRange changed{first >= IsoWordStart.size() - 1 ? first - (IsoWordStart.size() - 1) : 0,
                             first + decodedSize};
        if (FDeadFrom != None && last > FDeadFrom) {
            FDeadFrom = None;
            FIsoCleanFrom = None;  // the words beyond are no longer known dead
            FHole = {};
        } else if (FIsoCleanFrom != None && last <= FIsoCleanFrom) {
            FDeadFrom = moved(FDeadFrom);
            FIsoCleanFrom -= shrink;
            FHole = {moved(FHole.first), moved(FHole.last)};
        } else {
            FDeadFrom = moved(FDeadFrom);
            if (FIsoCleanFrom != None) {
                FIsoCleanFrom = std::min(FIsoCleanFrom, changed.first);
                FHole = FHole.Empty() ? changed
                                      : TRange{std::min(moved(FHole.first), changed.first),
                                               std::max(moved(FHole.last), changed.last)};
                // The positions up to the first decoded character are not
                // searched again soon; clear them now, so that the stretch
                // still to clear is the one the next search covers.
                std::size_t at = FHole.first;
                while (at <= first && !StartsAt(IsoWordStart, at)) ++at;
                if (at > first) FHole.first = first + 1;
            }
        }
        const std::size_t windowsTouch =
            first >= WindowsWordStart.size() - 1 ? first - (WindowsWordStart.size() - 1) : 0;
        FWindowsCleanTo = std::min(FWindowsCleanTo, windowsTouch);
    }

    std::size_t FindIso(std::size_t from) {
        std::size_t a = Find(IsoWordStart, from, std::min(FIsoCleanFrom, FDeadFrom));
        if (a != None) return a;
        if (FIsoCleanFrom == None) {
            FIsoCleanFrom = from;
            FHole = {};
        } else {
            if (!FHole.Empty() && FHole.last > from) {
                const std::size_t holeFrom = std::max(from, FHole.first);
                a = Find(IsoWordStart, holeFrom, std::min(FHole.last, FDeadFrom));
                if (a != None) return a;
                FHole.last = holeFrom;
            }
            if (from < FIsoCleanFrom) {
                FIsoCleanFrom = from;
                FHole = {};
            }
        }
        // Stretch the clean part back over what an earlier pass left behind it.
        while (FIsoCleanFrom > 0 && !StartsAt(IsoWordStart, FIsoCleanFrom - 1)) --FIsoCleanFrom;
        return None;
    }

    std::size_t FindWindows() {
        const std::size_t a = Find(WindowsWordStart, std::max(FWindowsStart, FWindowsCleanTo));
        if (a != None) FWindowsCleanTo = a;
        return a;
    }

    std::size_t FirstWordFrom(std::size_t start, bool& windows) {
        const std::size_t a = FindIso(start);
        windows = a == None;
        return windows ? FindWindows() : a;
    }

    // Returns false when the word at a stays as written.
    bool DecodeWordAt(std::size_t a) {
        const std::size_t q1 = Find("?", a + IsoWordStart.size());
        if (q1 == None) return false;
        const std::size_t q2 = Find("?", q1 + 1);
        if (q2 == None) return false;
        const std::size_t c = Find("?=", q2 + 1);
        if (c == None) return false;

        MoveGapTo(a);
        const std::string_view word = From(a).substr(0, c + 2 - a);
        const std::string_view charset = word.substr(2, q1 - a - 2);
        const char encoding = word[q1 + 1 - a];
        const std::string_view text = word.substr(q2 + 1 - a, c - q2 - 1);
        FDecoded.clear();
        if (encoding == 'Q' || encoding == 'q')
            DecodeQText(text, FDecoded);
        else
            DecodeBText(text, FDecoded);
        if (LocaleSameTextIgnoreCase(charset, "ISO-2022-JP")) FDecoded = Iso2022JpToShiftJis(FDecoded);
        Replace(a, c + 2, FDecoded);
        return true;
    }

    std::string FBuffer;
    std::string FDecoded;  // the word being decoded
    std::size_t FGap = 0;
    std::size_t FRight;
    std::size_t FWindowsStart = 0;
    std::size_t FWindowsCleanTo = 0;
    std::size_t FDeadFrom = None;
    std::size_t FIsoCleanFrom = None;
    TRange FHole;
};

// =====================================================================
// Writing
// =====================================================================

// The state of one EncodeHeaderText call: the converted text, the output so
// far and the open run of words that need encoding.
class THeaderTextEncoder {
public:
    // jisWords: the text is ISO-2022-JP, whose encoded words must each
    // decode by themselves.
    THeaderTextEncoder(std::string_view text, const TByteSet& specials, char headerEncoding, std::string_view charset,
                       bool jisWords)
        : FText(text),
          FNeedSet(AlwaysEncodedChars | specials),
          FEncoding(headerEncoding),
          FBeginMarker("=?" + std::string(charset) + "?" + std::string(1, headerEncoding) + "?"),
          FJisWords(jisWords) {}

    std::string Run() {
        std::size_t i = 0;
        const std::size_t n = FText.size();
        while (i < n) {
            const std::size_t leadStart = i;
            while (i < n && HeaderWordDelimiters.Contains(FText[i])) ++i;
            const std::size_t bodyStart = i;
            bool needsEncoding = false;
            while (i < n && !HeaderWordDelimiters.Contains(FText[i])) needsEncoding |= FNeedSet.Contains(FText[i++]);
            if (needsEncoding) {
                if (FRunStart == NoRun) {
                    FOut.append(FText.substr(leadStart, bodyStart - leadStart));
                    FRunStart = bodyStart;
                }
            } else {
                CloseRun(leadStart);
                FOut.append(FText.substr(leadStart, i - leadStart));
            }
        }
        CloseRun(n);
        return std::move(FOut);
    }

private:
    static constexpr std::size_t NoRun = std::string::npos;

    void CloseRun(std::size_t end) {
        if (FRunStart == NoRun) return;
        EmitEncodedWords(FText.substr(FRunStart, end - FRunStart));
        FRunStart = NoRun;
    }

    // Writes one run as encoded words. The column counts the closing "?="
    // in advance, so it is always the length of the current word if it were
    // closed now.
    void EmitEncodedWords(std::string_view run) {
        OpenWord();
        if (FJisWords && !FitsOneWord(run))
            EmitJisWords(run);
        else
            EmitBytes(run);
        FOut += "?=";
    }

    bool IsQ() const { return FEncoding == 'Q' || FEncoding == 'q'; }

    void EmitBytes(std::string_view bytes) {
        if (IsQ())
            EmitQ(bytes);
        else
            EmitB(bytes);
    }

    std::size_t QPieceLength(char c) const {
        return c != ' ' && (FNeedSet.Contains(c) || QEncodedSpecials.Contains(c)) ? 3 : 1;
    }

    // The length of the encoded text of bytes, markers not counted.
    std::size_t EncodedLength(std::string_view bytes) const {
        if (!IsQ()) return (bytes.size() + 2) / 3 * 4;
        std::size_t length = 0;
        for (char c : bytes) length += QPieceLength(c);
        return length;
    }

    bool FitsOneWord(std::string_view bytes) const {
        return FBeginMarker.size() + 2 + EncodedLength(bytes) <= MaxEncodedWordLength;
    }

    // ISO-2022-JP split over several words: each word is cut between whole
    // characters, starts in the mode its first character needs and returns
    // to ASCII before it ends, so that every word decodes by itself.
    void EmitJisWords(std::string_view run) {
        std::string word;
        bool wordDoubleByte = false;
        bool textDoubleByte = false;
        for (std::size_t i = 0; i < run.size();) {
            const std::string_view rest = run.substr(i);
            if (rest.starts_with(EscToDoubleByte) || rest.starts_with(EscToSingleByte)) {
                textDoubleByte = rest.starts_with(EscToDoubleByte);
                i += 3;
                continue;
            }
            const std::string_view character = rest.substr(0, textDoubleByte && rest.size() >= 2 ? 2 : 1);
            std::string piece = ModeSwitch(wordDoubleByte, textDoubleByte).append(character);
            if (!word.empty() && !FitsOneWord(word + piece + ModeSwitch(textDoubleByte, false))) {
                EmitJisWord(word + ModeSwitch(wordDoubleByte, false));
                word.clear();
                piece = ModeSwitch(false, textDoubleByte).append(character);
            }
            word += piece;
            wordDoubleByte = textDoubleByte;
            i += character.size();
        }
        EmitJisWord(word + ModeSwitch(wordDoubleByte, false));
    }

    static std::string ModeSwitch(bool fromDoubleByte, bool toDoubleByte) {
        if (fromDoubleByte == toDoubleByte) return {};
        return std::string(toDoubleByte ? EscToDoubleByte : EscToSingleByte);
    }

    // The first word is already open when this is called.
    void EmitJisWord(std::string_view word) {
        if (FWordHasText) {
            FOut += "?=\r\n\t";
            OpenWord();
        }
        EmitBytes(word);
        FWordHasText = true;
    }

    void OpenWord() {
        FWordHasText = false;
        FOut += FBeginMarker;
        FColumn = FBeginMarker.size() + 2;
    }

    void FoldIfPast(std::size_t pieceLength) {
        if (FColumn + pieceLength <= MaxEncodedWordLength) return;
        FOut += "?=\r\n\t";
        OpenWord();
    }

    void EmitQ(std::string_view run) {
        for (char c : run) {
            char piece[3];
            const std::size_t length = QPieceLength(c);
            if (c == ' ') {
                piece[0] = '_';
            } else if (length == 3) {
                piece[0] = '=';
                piece[1] = HexDigits[Byte(c) >> 4];
                piece[2] = HexDigits[Byte(c) & 0x0F];
            } else {
                piece[0] = c;
            }
            FoldIfPast(length);
            FOut.append(piece, length);
            FColumn += length;
        }
    }

    void EmitB(std::string_view run) {
        for (std::size_t i = 0; i < run.size(); i += 3) {
            FoldIfPast(4);
            const std::size_t count = std::min<std::size_t>(3, run.size() - i);
            std::uint32_t bits = 0;
            for (std::size_t k = 0; k < 3; ++k) bits = (bits << 8) | (k < count ? Byte(run[i + k]) : 0u);
            for (std::size_t k = 0; k < 4; ++k)
                FOut += k <= count ? Base64CodingTable[(bits >> (18 - 6 * k)) & 0x3F] : '=';
            FColumn += 4;
        }
    }

    std::string_view FText;
    TByteSet FNeedSet;
    char FEncoding;
    std::string FBeginMarker;
    bool FJisWords;
    bool FWordHasText = false;
    std::size_t FRunStart = NoRun;
    std::size_t FColumn = 0;
    std::string FOut;
};

bool HoldsControlOrHighByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return Byte(c) < 0x20 || Byte(c) >= 0x7F; });
}

}  // namespace

// ---- Reading ----

int Base64CharIndex(char c) {
    const std::uint8_t value = Base64DecodeTable[Byte(c)];
    return value == TIdDecoder4to3::Absent ? 0 : value;
}

std::string DecodeEncodedWords(std::string_view value) { return TEncodedWordDecoder(value).Run(); }

// ---- Writing ----

namespace {

// Whether the encoder would find no word to encode in text and give it back
// as it stands (delimiters are never encoded, whatever the set holds): one
// look at each byte then does instead of copying the text word by word.
bool HoldsNothingToEncode(std::string_view text, const TByteSet& specials) {
    const TByteSet needSet = AlwaysEncodedChars | specials;
    return std::none_of(text.begin(), text.end(),
                        [&](char c) { return needSet.Contains(c) && !HeaderWordDelimiters.Contains(c); });
}

}  // namespace

std::string EncodeHeaderText(std::string_view text, const TByteSet& specials, char headerEncoding, TTransfer transfer,
                             std::string_view charset) {
    std::string converted = transfer == TTransfer::iso2022jp ? ShiftJisToIso2022Jp(text) : std::string(text);
    if (headerEncoding == '8' || HoldsNothingToEncode(converted, specials)) return converted;
    return THeaderTextEncoder(converted, specials, headerEncoding, charset, transfer == TTransfer::iso2022jp).Run();
}

std::string FormatAddressForHeader(const TIdEMailAddressItem& item, char headerEncoding, TTransfer transfer,
                                   std::string_view charset) {
    if (item.Name.empty()) return item.Address;
    const std::string name = HoldsControlOrHighByte(item.Name)
                                 ? EncodeHeaderText(item.Name, AddressNameSpecials, headerEncoding, transfer, charset)
                                 : QuoteWithEscapes(item.Name);
    return name + " <" + item.Address + ">";
}

std::string FormatAddressListForHeader(const TIdEMailAddressList& list, char headerEncoding, TTransfer transfer,
                                       std::string_view charset) {
    std::string result;
    for (int i = 0; i < list.ItemCount(); ++i) {
        if (i > 0) result += ", ";
        result += FormatAddressForHeader(list.ItemAt(i), headerEncoding, transfer, charset);
    }
    return result;
}
