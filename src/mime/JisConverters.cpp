#include "mime/JisConverters.h"

#include <array>
#include <cstdint>

namespace {

constexpr char Esc = '\x1B';

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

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

}  // namespace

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

std::string ShiftJisToIso2022Jp(std::string_view text) { return TShiftJisConverter(text).Run(); }
