#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mime/IdEMailAddress.h"
#include "mime/IdHeaderList.h"

// ---- Reading: encoded words in header values ----

// The base64 alphabet of header words; a character's index is its 6-bit value.
inline constexpr std::string_view Base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value with its "=?ISO..." and "=?WINDOWS..." encoded words decoded
// (Q or base64) and every #0 removed; words of other charsets stay as
// written. Raises EConvertError for "=" followed by two characters that are
// not hexadecimal digits in Q text.
std::string DecodeEncodedWords(std::string_view value);
// ISO-2022-JP text (JIS X 0208 between ESC "$B" and ESC "(B") as Shift_JIS.
std::string Iso2022JpToShiftJis(std::string_view text);
// Index of c in Base64Alphabet; 0 for any character outside it.
int Base64CharIndex(char c);
// Position (from 1) of the first occurrence of sub that begins at or after
// start; 0 when none, or when start lies beyond the end. Start 0 counts as 1.
// With ignoreCase both are compared in the locale's upper case.
std::size_t FindFrom(std::string_view sub, std::string_view text, std::size_t start, bool ignoreCase);

// ---- Writing: header text ----

// The transfer form of header text: iso2022jp converts Shift_JIS text
// before it is encoded.
enum class TTransfer : std::uint8_t { bit7, bit8, iso2022jp };

inline constexpr TByteSet HeaderWordDelimiters{"\t\n\r "};
inline constexpr TByteSet AlwaysEncodedChars = TByteSet::Range(0x00, 0x1F) | TByteSet::Range(0x7F, 0xFF);
inline constexpr TByteSet QEncodedSpecials{"=?_"};
inline constexpr TByteSet AddressNameSpecials{"(),.:;<>@[\\]\""};

// The defaults for the language of the process locale (LC_ALL, else
// LC_CTYPE, else LANG).
void DefaultHeaderCharset(TTransfer& transfer, char& headerEncoding, std::string& charset);
// The same defaults for a locale name such as "ja_JP.UTF-8".
void HeaderCharsetForLocale(std::string_view localeName, TTransfer& transfer, char& headerEncoding,
                            std::string& charset);

// The text with every run of words that holds a byte of AlwaysEncodedChars
// or of specials written as encoded words of at most 75 characters, joined
// by CR LF TAB. Header encoding "Q"/"q" writes Q words, "8" returns the text
// as it is, anything else writes base64 words under that letter.
std::string EncodeHeaderText(std::string_view text, const TByteSet& specials, char headerEncoding, TTransfer transfer,
                             std::string_view charset);
// Name (encoded or quoted) and address in angle brackets; the bare address
// when there is no name.
std::string FormatAddressForHeader(const TIdEMailAddressItem& item, char headerEncoding, TTransfer transfer,
                                   std::string_view charset);
// The formatted items joined by ", ".
std::string FormatAddressListForHeader(const TIdEMailAddressList& list, char headerEncoding, TTransfer transfer,
                                       std::string_view charset);
// Shift_JIS as ISO-2022-JP; bytes that are no valid Shift_JIS are dropped.
std::string ShiftJisToIso2022Jp(std::string_view text);
