#include "mime/IdCoderHeader.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/StrUtils.h"

namespace {

constexpr char Esc = '\x1B';
constexpr std::string_view EscToDoubleByte = "\x1B$B";
constexpr std::string_view EscToSingleByte = "\x1B(B";
constexpr std::size_t MaxEncodedWordLength = 75;

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// =====================================================================
// Reading
// =====================================================================

std::string DecodeQText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            out += ' ';
        } else if (c == '=' && i + 2 < text.size()) {
            std::string hex = "$";
            hex.append(text.substr(i + 1, 2));
            out += static_cast<char>(ParseIntStrict(hex));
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

void AppendJisAsShiftJis(std::string& out, unsigned char j1, unsigned char j2) {
    const unsigned s1 = (j1 + 1u) / 2 + (j1 < 0x5F ? 0x70u : 0xB0u);
    unsigned s2;
    if (j1 % 2 == 1)
        s2 = j2 < 0x60 ? j2 + 0x1Fu : j2 + 0x20u;
    else
        s2 = j2 + 0x7Eu;
    out += static_cast<char>(s1 % 256);
    out += static_cast<char>(s2 % 256);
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

// Lead byte 0x80..0xFF: the first JIS byte of the row pair for a double-byte
// lead, 1 for half-width katakana, 2 for a user-defined lead, 0 for a byte
// that starts nothing.
constexpr std::array<std::uint8_t, 128> BuildSjisLeadClass() {
    std::array<std::uint8_t, 128> t{};
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        std::uint8_t v = 0;
        if (b >= 0x81 && b <= 0x9F) v = static_cast<std::uint8_t>(0x21 + 2 * (b - 0x81));
        if (b >= 0xE0 && b <= 0xEF) v = static_cast<std::uint8_t>(0x5F + 2 * (b - 0xE0));
        if (b >= 0xA1 && b <= 0xDF) v = 1;
        if (b >= 0xF0 && b <= 0xFC) v = 2;
        t[b - 0x80] = v;
    }
    return t;
}

// Trail byte: high byte the row offset (0 or 1), low byte the JIS cell; 0
// marks a byte that cannot trail.
constexpr std::array<std::uint16_t, 256> BuildSjisTrailToJis() {
    std::array<std::uint16_t, 256> t{};
    for (unsigned b = 0x40; b <= 0x7E; ++b) t[b] = static_cast<std::uint16_t>(b - 0x1F);
    for (unsigned b = 0x80; b <= 0x9E; ++b) t[b] = static_cast<std::uint16_t>(b - 0x20);
    for (unsigned b = 0x9F; b <= 0xFC; ++b) t[b] = static_cast<std::uint16_t>(0x0100 + (b - 0x7E));
    return t;
}

constexpr auto SjisLeadClass = BuildSjisLeadClass();
constexpr auto SjisTrailToJis = BuildSjisTrailToJis();

constexpr unsigned char FirstKana = 0xA1;
constexpr unsigned char VoicedMark = 0xDE;
constexpr unsigned char SemiVoicedMark = 0xDF;

// Half-width katakana 0xA1..0xDF and their full-width JIS X 0208 codes.
constexpr std::array<std::uint16_t, 63> HalfwidthKanaToJis = {
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521, 0x2523,  // A1-A8  . [ ] , . wo a i
    0x2525, 0x2527, 0x2529, 0x2563, 0x2565, 0x2567, 0x2543, 0x213C,  // A9-B0  u e o ya yu yo tsu -
    0x2522, 0x2524, 0x2526, 0x2528, 0x252A, 0x252B, 0x252D, 0x252F,  // B1-B8  a i u e o ka ki ku
    0x2531, 0x2533, 0x2535, 0x2537, 0x2539, 0x253B, 0x253D, 0x253F,  // B9-C0  ke ko sa shi su se so ta
    0x2541, 0x2544, 0x2546, 0x2548, 0x254A, 0x254B, 0x254C, 0x254D,  // C1-C8  chi tsu te to na ni nu ne
    0x254E, 0x254F, 0x2552, 0x2555, 0x2558, 0x255B, 0x255E, 0x255F,  // C9-D0  no ha hi fu he ho ma mi
    0x2560, 0x2561, 0x2562, 0x2564, 0x2566, 0x2568, 0x2569, 0x256A,  // D1-D8  mu me mo ya yu yo ra ri
    0x256B, 0x256C, 0x256D, 0x256F, 0x2573, 0x212B, 0x212C,          // D9-DF  ru re ro wa n (voiced marks)
};

// The voiced form of a half-width kana, 0 where it has none.
constexpr std::array<std::uint16_t, 63> BuildVoicedKanaToJis() {
    std::array<std::uint16_t, 63> t{};
    t[0xB3 - FirstKana] = 0x2574;
    constexpr std::uint16_t KaToTo[] = {0x252C, 0x252E, 0x2530, 0x2532, 0x2534, 0x2536, 0x2538, 0x253A,
                                        0x253C, 0x253E, 0x2540, 0x2542, 0x2545, 0x2547, 0x2549};
    for (unsigned i = 0; i < std::size(KaToTo); ++i) t[0xB6 - FirstKana + i] = KaToTo[i];
    constexpr std::uint16_t HaToHo[] = {0x2550, 0x2553, 0x2556, 0x2559, 0x255C};
    for (unsigned i = 0; i < std::size(HaToHo); ++i) t[0xCA - FirstKana + i] = HaToHo[i];
    return t;
}

constexpr auto VoicedKanaToJis = BuildVoicedKanaToJis();

class TShiftJisConverter {
public:
    explicit TShiftJisConverter(std::string_view text) : FText(text) { FOut.reserve(text.size() + 8); }

    std::string Run() {
        while (FPos < FText.size()) Step();
        SetKanjiMode(false);
        return std::move(FOut);
    }

private:
    void SetKanjiMode(bool on) {
        if (FKanji == on) return;
        FOut.append(on ? EscToDoubleByte : EscToSingleByte);
        FKanji = on;
    }

    void AppendJis(std::uint16_t code) {
        FOut += static_cast<char>(code >> 8);
        FOut += static_cast<char>(code & 0xFF);
    }

    void Step() {
        const unsigned char b = Byte(FText[FPos]);
        if (b < 0x80) {
            SetKanjiMode(false);
            FOut += static_cast<char>(b);
            ++FPos;
            return;
        }
        const std::uint8_t kind = SjisLeadClass[b - 0x80];
        if (kind == 0)
            ++FPos;
        else if (kind == 2)
            FPos += 2;
        else if (kind == 1)
            HalfwidthKana(b);
        else
            DoubleByte(kind);
    }

    void HalfwidthKana(unsigned char b) {
        SetKanjiMode(true);
        std::uint16_t code = HalfwidthKanaToJis[b - FirstKana];
        ++FPos;
        if (FPos < FText.size()) {
            const unsigned char mark = Byte(FText[FPos]);
            const std::uint16_t voiced = VoicedKanaToJis[b - FirstKana];
            if (mark == VoicedMark && voiced != 0) {
                code = voiced;
                ++FPos;
            } else if (mark == SemiVoicedMark && voiced >= 0x2550 && voiced <= 0x255C) {
                code = static_cast<std::uint16_t>(voiced + 1);
                ++FPos;
            }
        }
        AppendJis(code);
    }

    void DoubleByte(std::uint8_t rowBase) {
        if (FPos + 1 < FText.size()) {
            const std::uint16_t trail = SjisTrailToJis[Byte(FText[FPos + 1])];
            if (trail != 0) {
                SetKanjiMode(true);
                AppendJis(static_cast<std::uint16_t>(((rowBase + (trail >> 8)) << 8) | (trail & 0xFF)));
            }
        }
        FPos += 2;
    }

    std::string_view FText;
    std::size_t FPos = 0;
    bool FKanji = false;
    std::string FOut;
};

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
        static constexpr char Hex[] = "0123456789ABCDEF";
        for (char c : run) {
            char piece[3];
            const std::size_t length = QPieceLength(c);
            if (c == ' ') {
                piece[0] = '_';
            } else if (length == 3) {
                piece[0] = '=';
                piece[1] = Hex[Byte(c) >> 4];
                piece[2] = Hex[Byte(c) & 0x0F];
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
                FOut += k <= count ? Base64Alphabet[(bits >> (18 - 6 * k)) & 0x3F] : '=';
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

std::string AsciiLowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return result;
}

// The process locale as the C library would take it for character types.
std::string ProcessLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

}  // namespace

// ---- Reading ----

int Base64CharIndex(char c) {
    const auto p = Base64Alphabet.find(c);
    return p == std::string_view::npos ? 0 : static_cast<int>(p);
}

std::size_t FindFrom(std::string_view sub, std::string_view text, std::size_t start, bool ignoreCase) {
    if (start == 0) start = 1;
    if (start > text.size()) return 0;
    if (ignoreCase) {
        const std::string upperText = LocaleUpperCase(text);
        const std::string upperSub = LocaleUpperCase(sub);
        return FindFrom(upperSub, upperText, start, false);
    }
    const auto p = text.find(sub, start - 1);
    return p == std::string_view::npos ? 0 : p + 1;
}

std::string DecodeEncodedWords(std::string_view value) { return TEncodedWordDecoder(value).Run(); }

std::string Iso2022JpToShiftJis(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool doubleByte = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == Esc) {
            if (i + 2 < text.size()) {
                const std::string_view sequence = text.substr(i + 1, 2);
                if (sequence == "$B") doubleByte = true;
                if (sequence == "(B") doubleByte = false;
                i += 3;
            } else {
                ++i;
            }
        } else if (!doubleByte) {
            out += text[i++];
        } else {
            // An odd last byte has no partner and is dropped.
            if (i + 1 < text.size()) AppendJisAsShiftJis(out, Byte(text[i]), Byte(text[i + 1]));
            i += 2;
        }
    }
    return out;
}

// ---- Writing ----

void HeaderCharsetForLocale(std::string_view localeName, TTransfer& transfer, char& headerEncoding,
                            std::string& charset) {
    const std::string name = AsciiLowerCase(localeName);
    const std::size_t languageEnd = std::min(name.find_first_of("_.@"), name.size());
    const std::string language = name.substr(0, languageEnd);
    std::string territory;
    if (languageEnd < name.size() && name[languageEnd] == '_') {
        const std::size_t start = languageEnd + 1;
        territory = name.substr(start, std::min(name.find_first_of(".@", start), name.size()) - start);
    }

    transfer = TTransfer::bit8;
    headerEncoding = 'B';
    if (language == "zh") {
        charset = territory == "cn" ? "GB2312" : "Big5";
    } else if (language == "ja") {
        charset = "ISO-2022-JP";
        transfer = TTransfer::iso2022jp;
    } else if (language == "ko") {
        charset = "EUC-KR";
    } else {
        charset = "ISO-8859-1";
        headerEncoding = 'Q';
    }
}

void DefaultHeaderCharset(TTransfer& transfer, char& headerEncoding, std::string& charset) {
    HeaderCharsetForLocale(ProcessLocaleName(), transfer, headerEncoding, charset);
}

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

std::string ShiftJisToIso2022Jp(std::string_view text) { return TShiftJisConverter(text).Run(); }
