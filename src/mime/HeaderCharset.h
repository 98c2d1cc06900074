#pragma once

// The header charset a message gets by default: chosen by the language of
// the locale the program runs in.

#include <cstdint>
#include <string>
#include <string_view>

// The transfer form of header text: iso2022jp converts Shift_JIS text
// before it is encoded.
enum class TTransfer : std::uint8_t { bit7, bit8, iso2022jp };

// The defaults for the language of the process locale (LC_ALL, else
// LC_CTYPE, else LANG).
void DefaultHeaderCharset(TTransfer& transfer, char& headerEncoding, std::string& charset);
// The same defaults for a locale name such as "ja_JP.UTF-8".
void HeaderCharsetForLocale(std::string_view localeName, TTransfer& transfer, char& headerEncoding,
                            std::string& charset);
