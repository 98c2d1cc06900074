// Seeded random and mutated inputs for the header routines that read text
// from received messages: none of them may crash, loop or read out of
// bounds (the sanitizer build watches), and each keeps a property that
// holds for every input.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "BytePrinter.h"
#include "base/CharScan.h"
#include "base/Exceptions.h"
#include "base/StrUtils.h"
#include "mime/IdCoderHeader.h"
#include "mime/IdEMailAddress.h"
#include "mime/IdHeaderList.h"
#include "mime/JisConverters.h"

namespace {

// A fixed seed makes every run draw the same inputs, so a failure reported with its input can be
// repeated; each test seeds its own engine from it.
constexpr std::uint32_t Seed = 20240611;
// The coverage checks below are fractions of this: Rounds / 10 is 300 rounds and Rounds / 40 is
// 75.
constexpr int Rounds = 3000;

// All draws come from one engine, so the inputs depend on the order of calls: adding or moving a
// call changes every later input of that test.
class TRandomText {
public:
    explicit TRandomText(std::uint32_t seed) : FEngine(seed) {}

    // Returns 0 to n - 1, each equally likely; n must be at least 1, which every call in this file
    // passes.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FEngine); }

    // Up to maxTokens pieces drawn from tokens, with a random byte now and then.
    std::string FromTokens(const std::vector<std::string>& tokens, int maxTokens) {
        std::string text;
        // The count runs from 0 to maxTokens, so empty text is among the inputs.
        const int count = Below(maxTokens + 1);
        for (int i = 0; i < count; ++i) {
            // About one piece in ten is a single random byte, NUL and bytes above 127 included.
            if (Below(10) == 0)
                text += static_cast<char>(Below(256));
            else
                text += tokens[static_cast<std::size_t>(Below(static_cast<int>(tokens.size())))];
        }
        return text;
    }

    // A few random edits: a byte replaced, inserted or deleted, or a piece doubled.
    std::string Mutated(std::string text) {
        const int edits = 1 + Below(4);
        for (int i = 0; i < edits; ++i) {
            // at runs from 0 to the size, so an insertion may append at the end, while a
            // replacement or deletion at the end does nothing; an empty text can only grow.
            const auto at = static_cast<std::size_t>(Below(static_cast<int>(text.size()) + 1));
            switch (Below(4)) {
                case 0:
                    if (at < text.size()) text[at] = static_cast<char>(Below(256));
                    break;
                case 1:
                    // Below(17) picks one of the literal's 17 characters and never its closing
                    // NUL: characters used by encoded words, addresses and folds.
                    text.insert(at, 1, "=?_\"<>@,;:()\\ \r\n\x1B"[Below(17)]);
                    break;
                case 2:
                    if (at < text.size()) text.erase(at, 1);
                    break;
                default:
                    // Doubles up to seven bytes starting at at; substr stops at the end of the
                    // text, and a length of 0 changes nothing.
                    text.insert(at, text.substr(at, static_cast<std::size_t>(Below(8))));
                    break;
            }
        }
        return text;
    }

private:
    std::mt19937 FEngine;
};

// ---- Encoded words ----

// The decoding steps exactly as they read, word after word, without the
// decoder's skipping of words that cannot be decoded: both must agree on
// every input.
class TPlainWordDecoder {
public:
    // FindFrom positions are 1-based, with 0 for none, so a word's "=" sits at value[a - 1]. For
    // "=?ISO-8859-1?Q?a?=", a = 1, q1 = 13, value[13] = 'Q', q2 = 15 and c = 17. That gives
    // charset = substr(2, 10) = "ISO-8859-1" and text = substr(15, 1) = "a", and replace(0, 18)
    // swaps the whole word for its decoding.
    static std::string Decode(std::string value) {
        // The search runs on the uppercased copy so that "iso" and "windows" match; the copy is
        // rebuilt after every replacement so its positions keep matching value's.
        std::string upper = AsciiUpperCase(value);
        std::size_t windowsStart = 1;
        bool windows = false;
        // ISO words come first: the WINDOWS search runs only when no "=?ISO" is left from from
        // onward, and it starts at windowsStart rather than at from. windowsStart moves only past
        // broken WINDOWS words, so after a decode the search covers text produced by earlier
        // decodes.
        auto next = [&](std::size_t from) {
            std::size_t a = FindFrom("=?ISO", upper, from, false);
            windows = a == 0;
            return a != 0 ? a : FindFrom("=?WINDOWS", upper, windowsStart, false);
        };
        // Each step resumes the ISO search one past the start of the word just handled.
        for (std::size_t a = next(1); a > 0; a = next(a + 1)) {
            const std::size_t q1 = FindFrom("?", upper, a + 5, false);
            const std::size_t q2 = q1 ? FindFrom("?", upper, q1 + 1, false) : 0;
            const std::size_t c = q2 ? FindFrom("?=", upper, q2 + 1, false) : 0;
            // A word with no second "?" or no closing "?=" after it stays as it is. For a WINDOWS
            // word, windowsStart moves past it so the search does not return to it; a broken ISO
            // word is passed by the next search, which starts at a + 1.
            if (c == 0) {
                if (windows) windowsStart = a + 1;
                continue;
            }
            const std::string charset = value.substr(a + 1, q1 - a - 2);
            const std::string text = value.substr(q2, c - q2 - 1);
            const char encoding = value[q1];
            // Base64 text is given "?=" appended, so a text two characters short of a group of
            // four fills its last group with those two.
            std::string decoded = encoding == 'Q' || encoding == 'q' ? Q(text) : B(text + "?=");
            if (LocaleSameTextIgnoreCase(charset, "ISO-2022-JP")) decoded = Iso2022JpToShiftJis(decoded);
            // Covers everything from the "=" at a - 1 through the "=" of the closing "?=", which
            // is c + 2 - a characters.
            value.replace(a - 1, c + 2 - a, decoded);
            upper = AsciiUpperCase(value);
        }
        // NUL bytes are removed only once all words are done, so the result never holds one.
        std::erase(value, '\0');
        return value;
    }

private:
    // An "=" with two characters behind it turns them into one byte, read as a "$"-prefixed hex
    // number; an "=" with fewer than two behind it is kept as it is.
    static std::string Q(const std::string& t) {
        std::string out;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '_') {
                out += ' ';
            } else if (t[i] == '=' && i + 2 < t.size()) {
                out += static_cast<char>(ParseIntStrict("$" + t.substr(i + 1, 2)));
                i += 2;
            } else {
                out += t[i];
            }
        }
        return out;
    }
    // Each full group of four characters yields exactly three bytes from the four indexes, padding
    // groups included; a tail shorter than four yields nothing.
    static std::string B(const std::string& t) {
        std::string out;
        for (std::size_t i = 0; i + 4 <= t.size(); i += 4) {
            const int v[4] = {Base64CharIndex(t[i]), Base64CharIndex(t[i + 1]), Base64CharIndex(t[i + 2]),
                              Base64CharIndex(t[i + 3])};
            out += static_cast<char>(v[0] * 4 + v[1] / 16);
            out += static_cast<char>((v[1] * 16) % 256 + v[2] / 4);
            out += static_cast<char>((v[2] * 64) % 256 + v[3]);
        }
        return out;
    }
};

// Holds either the decoded value or the error text, so two decoders, failures included, compare
// with one ==.
struct TDecodeOutcome {
    std::string value;
    std::string error;  // the EConvertError message, when one was raised
    bool operator==(const TDecodeOutcome&) const = default;
};

template <typename Decoder>
TDecodeOutcome Outcome(Decoder decode, const std::string& input) {
    try {
        return {decode(input), {}};
    } catch (const EConvertError& e) {
        return {{}, e.Message()};
    }
}

TEST(HeaderRandom, DecodeEncodedWordsFollowsTheWordOrderOnAnyInput) {
    // Each token is equally likely, so listing "?" and "?=" twice doubles their share.
    const std::vector<std::string> tokens = {"=?",
                                             "ISO",
                                             "iso",
                                             "-8859-1",
                                             "WINDOWS",
                                             "windows-1251",
                                             "-2022-JP",
                                             "?",
                                             "?",
                                             "?=",
                                             "?=",
                                             "Q",
                                             "q",
                                             "B",
                                             "b",
                                             "=",
                                             "3D",
                                             "41",
                                             "e9",
                                             "QUJD",
                                             "RA",
                                             "_",
                                             " ",
                                             "\x1B$B",
                                             "\x1B(B",
                                             "0!",
                                             "x",
                                             "\xE9",
                                             std::string(1, '\0'),
                                             "==",
                                             "UTF-8",
                                             "=?ISO-8859-1?Q?",
                                             "=?WINDOWS-1252?B?",
                                             "=?ISO-2022-JP?B?"};
    TRandomText random(Seed);
    std::string lastValid = "=?ISO-8859-1?Q?a=FCb?= =?WINDOWS-1251?B?QUJD?=";
    int decodedSome = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Two rounds in three draw tokens; from round 2 on, every third round mutates the value
        // encoded two rounds earlier.
        const std::string input = round % 3 == 2 ? random.Mutated(lastValid) : random.FromTokens(tokens, 24);
        const TDecodeOutcome got = Outcome(DecodeEncodedWords, input);
        const TDecodeOutcome expected = Outcome(TPlainWordDecoder::Decode, input);
        ASSERT_EQ(got, expected) << Escaped(input);
        ASSERT_EQ(got.value.find('\0'), std::string::npos);
        // Without any "=?" nothing can decode, so the output must be the input minus its NUL
        // bytes.
        if (input.find("=?") == std::string::npos) {
            std::string withoutNul = input;
            std::erase(withoutNul, '\0');
            ASSERT_EQ(got.value, withoutNul) << Escaped(input);
        }
        // Counts rounds that ended without error and changed the text; more than 300 of the 3000
        // are required.
        if (got.error.empty() && got.value != input) ++decodedSome;
        // The encoding alternates through "QB"[round % 2]: rounds 0, 6, 12 use 'Q', and rounds 3,
        // 9, 15 use 'B'.
        if (round % 3 == 0)
            lastValid =
                EncodeHeaderText(random.FromTokens(tokens, 10), {}, "QB"[round % 2], TTransfer::bit8, "ISO-8859-1");
    }
    EXPECT_GT(decodedSome, Rounds / 10) << "the inputs should exercise decoding";
}

// Long values of whole words, some decoding into further words, some
// broken: the decoder's record of what it has searched already must never
// let it pass over a word the steps would decode.
TEST(HeaderRandom, LongValuesOfWordsDecodeAsTheStepsRead) {
    const std::vector<std::string> words = {"=?ISO-8859-1?Q?a?=",
                                            "=?iso-8859-1?b?QUJD?=",
                                            "=?WINDOWS-1251?Q?w?=",
                                            "=?windows-1252?B?dw==?=",
                                            "=?WINDOWS-1252?B?PT9JU08tODg1OS0xP1E/eD89?=",    // "=?ISO-8859-1?Q?x?="
                                            "=?ISO-8859-1?B?PT9JU08tODg1OS0xP1E/eD89?=",      // the same
                                            "=?ISO-8859-1?B?PT9XSU5ET1dTLTEyNTI/UT95Pz0=?=",  // a WINDOWS word
                                            "=?ISO-8859-1?B?YT0/SVNPLTg4NTktMT9RP3o=?=",      // "a=?ISO-8859-1?Q?z"
                                            "=?WINDOWS-1252?B?YT0/SVNPLTg4NTktMT9RP3o=?="};   // the same
    // Fragments of words placed between whole ones can complete a neighbour or break it.
    const std::vector<std::string> between = {" ", "\r\n ", "x", "=?IS", "O", "?=", "?", "=?ISO-8859-1?Q?"};
    TRandomText random(Seed + 2);
    int decodedAll = 0;
    for (int round = 0; round < Rounds; ++round) {
        std::string input;
        // From 1 to 60 pieces; each is a whole word, followed by a blank, with a chance of 7 in 8.
        const int count = 1 + random.Below(60);
        for (int i = 0; i < count; ++i) {
            const bool word = random.Below(8) != 0;
            const auto& pool = word ? words : between;
            input += pool[static_cast<std::size_t>(random.Below(static_cast<int>(pool.size())))];
            if (word) input += ' ';
        }
        const TDecodeOutcome got = Outcome(DecodeEncodedWords, input);
        ASSERT_EQ(got, Outcome(TPlainWordDecoder::Decode, input)) << Escaped(input);
        // Counts results with no "=?" left at all, which means every word was decoded.
        if (got.error.empty() && got.value.find("=?") == std::string::npos) ++decodedAll;
    }
    EXPECT_GT(decodedAll, Rounds / 40) << "the inputs should exercise decoding whole values";
}

// Many broken words behind many good ones: examined again after every
// decoded word, the broken ones would keep this running for hours.
TEST(HeaderRandom, ManyBrokenWordsBehindGoodOnesFinish) {
    std::string value;
    for (int i = 0; i < 2000; ++i) value += "=?WINDOWS-1252?Q?x?= ";
    for (int i = 0; i < 2000; ++i) value += "=?ISO-8859-1?Q ";
    // Only DecodeEncodedWords runs here. As traced above, the plain steps restart their ISO search
    // in front of all 2000 broken words after each decoded WINDOWS word.
    const std::string decoded = DecodeEncodedWords(value);
    EXPECT_EQ(decoded.substr(0, 6), "x x x ");
    // Each good word and its blank become "x " (2 characters), and each broken word keeps all 15,
    // so 4000 + 30000 = 34000.
    EXPECT_EQ(decoded.size(), 2000u * 2 + 2000u * 15);
}

// A word whose closing "?=" lies beyond a broken word swallows that word;
// its decoded text holds a word of its own that must still be decoded.
TEST(HeaderRandom, AWordThatSwallowsABrokenOneIsSearchedAgain) {
    // The base64 text reads 21 "b", then "x=?ISO?Q?y?=" and three blanks.
    const std::string value =
        "=?WINDOWS-1252?B?YmJiYmJiYmJiYmJiYmJiYmJiYmJieD0/SVNPP1E/eT89ICAg=?ISO" + std::string(60, 'A') + "?=tail";
    // The ISO search first meets the "=?ISO" behind the base64 text; its "?" finds no partner, so
    // that word is broken. The WINDOWS word's closing "?=" is then the one before "tail", so its
    // text runs over the broken word, and the word its decoding yields must be decoded in turn.
    const std::string decoded = DecodeEncodedWords(value);
    EXPECT_EQ(decoded, TPlainWordDecoder::Decode(value));
    EXPECT_EQ(decoded.substr(0, 26), std::string(21, 'b') + "xy   ");
    EXPECT_EQ(decoded.substr(decoded.size() - 4), "tail");
}

// ---- Addresses ----

TEST(HeaderRandom, ParseAddressListFailsOnlyWithTheParseError) {
    const std::vector<std::string> tokens = {"a", "b@c", "@", "<",  ">", "\"",  "\\",  "(",    ")",     ",",
                                             ";", ":",   " ", "\t", ".", "x@y", "Ann", "\xE9", "<x@y>", "\"A, B\""};
    TRandomText random(Seed + 1);
    int parsed = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Odd rounds mutate one valid list, and even rounds draw tokens.
        const std::string input =
            round % 2 ? random.Mutated("Ann <a@x>, \"Lee, B\" <b@y>; c@z (C)") : random.FromTokens(tokens, 30);
        TIdEMailAddressList list;
        // Only EIdEmailParseError counts as an allowed failure; anything else escapes and fails
        // the test.
        try {
            list.ParseAddressList(input);
            ++parsed;
        } catch (const EIdEmailParseError&) {
            continue;
        }
        const auto separators =
            std::count(input.begin(), input.end(), ',') + std::count(input.begin(), input.end(), ';');
        // A parse may not yield more items than the input has commas and semicolons plus one.
        ASSERT_LE(list.ItemCount(), separators + 1) << input;
        // Text() runs on each item only to show that it copes with whatever the parser stored; its
        // result is discarded.
        for (int i = 0; i < list.ItemCount(); ++i) (void)list.ItemAt(i).Text();
    }
    // More than half of the 3000 rounds must parse, so the error path cannot account for them all.
    EXPECT_GT(parsed, Rounds / 2);
}

TEST(HeaderRandom, FormattedListsParseBackToTheSameMailboxes) {
    TRandomText random(Seed + 2);
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    auto word = [&](int maxLength) {
        std::string w;
        const int length = 1 + random.Below(maxLength);
        for (int i = 0; i < length; ++i) w += letters[static_cast<std::size_t>(random.Below(52))];
        return w;
    };
    const std::string Separators[] = {" ", ", ", ". "};
    for (int round = 0; round < Rounds; ++round) {
        TIdEMailAddressList list;
        const int count = 1 + random.Below(5);
        for (int i = 0; i < count; ++i) {
            auto& item = list.AddItem();
            // Two items in three get a name of one to three words joined by a blank, ", " or ". ",
            // so Text() must write names holding commas and periods in a form that parses back
            // whole.
            if (random.Below(3) > 0) {
                item.Name = word(6);
                for (int w = random.Below(3); w > 0; --w) item.Name += Separators[random.Below(3)] + word(6);
            }
            // A local part with an optional dotted second part, "@", a domain and a final part of
            // 1 to 3 letters.
            item.Address = word(8) + (random.Below(2) ? "." + word(4) : "") + "@" + word(8) + "." + word(3);
        }
        std::string text;
        for (int i = 0; i < count; ++i) text += (i ? ", " : "") + list.ItemAt(i).Text();
        TIdEMailAddressList parsed;
        parsed.ParseAddressList(text);
        // Joined with ", ", the formatted items must parse back to the same count, names and
        // addresses in order.
        ASSERT_EQ(parsed.ItemCount(), count) << text;
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(parsed.ItemAt(i).Name, list.ItemAt(i).Name) << text;
            ASSERT_EQ(parsed.ItemAt(i).Address, list.ItemAt(i).Address) << text;
        }
    }
}

// ---- Folding ----

TEST(HeaderRandom, WrapHeaderLineOnlyInsertsTheBreakText) {
    const std::vector<std::string> tokens = {"word", "w", " ", " ", "\t", ",", "\"", "a@b", "<x@y>", "  ", "=?x?="};
    const TByteSet breakChars("\t ,");
    TRandomText random(Seed + 3);
    for (int round = 0; round < Rounds; ++round) {
        const std::string line = random.FromTokens(tokens, 60);
        // A random byte may be CR or LF. Such a line could already hold "\r\n ", which the
        // unwrapping below would delete from the line itself, so it is skipped.
        if (line.find_first_of("\r\n") != std::string::npos) continue;
        // Limits from 1 to 100 columns.
        const int maxColumn = 1 + random.Below(100);
        const std::string wrapped = WrapHeaderLine(line, "\r\n ", breakChars, maxColumn);
        std::string unwrapped = wrapped;
        for (auto p = unwrapped.find("\r\n "); p != std::string::npos; p = unwrapped.find("\r\n ", p))
            unwrapped.erase(p, 3);
        ASSERT_EQ(unwrapped, line) << "max " << maxColumn;
    }
}

TEST(HeaderRandom, WrapHeaderLineSurvivesAnyBytes) {
    TRandomText random(Seed + 4);
    for (int round = 0; round < Rounds; ++round) {
        // Tokens include existing folds, bare CR and LF and quotes, and mutation adds any byte.
        std::string line = random.Mutated(random.FromTokens({"a b", "\r\n ", "\r\n\t", "\"", ",", "\r", "\n"}, 40));
        // The limit runs from -5 to 84, so zero and negative limits are included.
        const std::string wrapped = WrapHeaderLine(line, "\r\n ", TByteSet("\t ,"), random.Below(90) - 5);
        // Nothing is taken out: the line is a subsequence of the result.
        std::size_t matched = 0;
        // Greedy matching: each byte of line must be found, in order, somewhere in wrapped.
        for (char c : wrapped)
            if (matched < line.size() && c == line[matched]) ++matched;
        ASSERT_EQ(matched, line.size());
        // Together with the subsequence check, the result may grow only by whole three-byte break
        // texts.
        ASSERT_EQ((wrapped.size() - line.size()) % 3, 0u);
    }
}

TEST(HeaderRandom, WrittenHeadersReadBackUnchanged) {
    TRandomText random(Seed + 5);
    // The pieces "\"quoted" and "text\"" can leave a quote open, and the encoded word must read
    // back undecoded.
    const std::vector<std::string> words = {
        "a",        "word",   "longerword",         "x@example.org",     "<y@example.org>",
        "\"quoted", "text\"", std::string(30, 'z'), "=?ISO-8859-1?Q?x?="};
    for (int round = 0; round < Rounds; ++round) {
        std::string value = words[static_cast<std::size_t>(random.Below(static_cast<int>(words.size())))];
        // From 0 to 39 more words, each joined by a blank (two times in three) or by ", ".
        for (int n = random.Below(40); n > 0; --n)
            value += (random.Below(3) ? " " : ", ") +
                     words[static_cast<std::size_t>(random.Below(static_cast<int>(words.size())))];
        TIdHeaderList list;
        list.AppendLine("Before: 1");
        // To sits between two other lines, so a leftover or misplaced fold would show up in
        // After's value or in the line checks.
        list.WriteValue("To", value);
        list.AppendLine("After: 2");
        ASSERT_EQ(list.ReadValue("To"), value);
        ASSERT_EQ(list.ReadValue("After"), "2");
        // An empty line would end the header block, so none may appear.
        for (int i = 0; i < list.LineCount(); ++i) ASSERT_FALSE(list.LineAt(i).empty()) << value;
        // The entries after "To" and before "After: 2" can only be folds of To, and each must
        // start with a blank.
        for (int i = 2; i < list.LineCount() - 1; ++i) ASSERT_EQ(list.LineAt(i)[0], ' ') << value;
    }
}

}  // namespace
