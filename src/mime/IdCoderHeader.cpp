#include "mime/IdCoderHeader.h"

#include <algorithm>
#include <array>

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

std::string DecodeQText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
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
    return out;
}

// The closing "?=" takes part in the grouping, so a text without its
// padding still has its last group decoded; the zero bytes that padding and
// foreign characters give are removed with every other #0 later.
std::string DecodeBText(std::string_view text) {
    std::string grouped(text);
    grouped += "?=";
    std::string out;
    out.reserve(grouped.size() / 4 * 3);
    for (std::size_t i = 0; i + 4 <= grouped.size(); i += 4) {
        const int i1 = Base64CharIndex(grouped[i]);
        const int i2 = Base64CharIndex(grouped[i + 1]);
        const int i3 = Base64CharIndex(grouped[i + 2]);
        const int i4 = Base64CharIndex(grouped[i + 3]);
        out += static_cast<char>(i1 * 4 + i2 / 16);
        out += static_cast<char>((i2 * 16) % 256 + i3 / 4);
        out += static_cast<char>((i3 * 64) % 256 + i4);
    }
    return out;
}

// Decodes the encoded words of one header value. Searches run in an ASCII
// upper-case copy kept in step with the value.
//
// A word that cannot be decoded (its "?", second "?" or closing "?=" is
// missing) proves that every word starting after it cannot be decoded
// either, since each of their searches starts later in the same text. The
// decoder remembers the first such position and skips what lies beyond it
// instead of examining the same dead words again after every decoded word
// before them; a hostile value full of broken words would otherwise cost
// cubic time.
class TEncodedWordDecoder {
public:
    explicit TEncodedWordDecoder(std::string_view value) : FValue(value), FUpper(AsciiUpperCase(value)) {}

    std::string Run() {
        bool windows = false;
        std::size_t a = FirstWordFrom(1, windows);
        while (a > 0) {
            if (windows && a >= FDeadFrom) break;
            if (!DecodeWordAt(a)) {
                FDeadFrom = std::min(FDeadFrom, a);
                if (windows) FWindowsStart = a + 1;
            }
            a = FirstWordFrom(a + 1, windows);
        }
        std::erase(FValue, '\0');
        return std::move(FValue);
    }

private:
    static constexpr std::size_t NoDeadWord = std::string::npos;

    std::size_t Find(std::string_view sub, std::size_t start) const { return FindFrom(sub, FUpper, start, false); }

    std::size_t FirstWordFrom(std::size_t start, bool& windows) const {
        std::size_t a = Find("=?ISO", start);
        if (a != 0 && a < FDeadFrom) {
            windows = false;
            return a;
        }
        windows = true;
        return Find("=?WINDOWS", FWindowsStart);
    }

    // Positions count from 1. Returns false when the word stays as written.
    bool DecodeWordAt(std::size_t a) {
        const std::size_t q1 = Find("?", a + 5);
        if (q1 == 0) return false;
        const std::size_t q2 = Find("?", q1 + 1);
        if (q2 == 0) return false;
        const std::size_t c = Find("?=", q2 + 1);
        if (c == 0) return false;

        const std::string_view value = FValue;
        const std::string_view charset = value.substr(a + 1, q1 - a - 2);
        const char encoding = value[q1];
        const std::string_view text = value.substr(q2, c - q2 - 1);
        std::string decoded = (encoding == 'Q' || encoding == 'q') ? DecodeQText(text) : DecodeBText(text);
        if (LocaleSameTextIgnoreCase(charset, "ISO-2022-JP")) decoded = Iso2022JpToShiftJis(decoded);
        Replace(a, c + 1, decoded);
        return true;
    }

    void Replace(std::size_t first, std::size_t last, const std::string& decoded) {
        const std::size_t length = last - first + 1;
        if (FDeadFrom != NoDeadWord) {
            if (last < FDeadFrom)
                FDeadFrom = FDeadFrom - length + decoded.size();
            else
                FDeadFrom = NoDeadWord;
        }
        FValue.replace(first - 1, length, decoded);
        FUpper.replace(first - 1, length, AsciiUpperCase(decoded));
    }

    std::string FValue;
    std::string FUpper;
    std::size_t FWindowsStart = 1;
    std::size_t FDeadFrom = NoDeadWord;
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

std::string EncodeHeaderText(std::string_view text, const TByteSet& specials, char headerEncoding, TTransfer transfer,
                             std::string_view charset) {
    const std::string converted = transfer == TTransfer::iso2022jp ? ShiftJisToIso2022Jp(text) : std::string(text);
    if (headerEncoding == '8') return converted;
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
