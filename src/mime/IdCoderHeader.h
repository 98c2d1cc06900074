#pragma once

// Header text both ways: encoded words read out of values, and text,
// names and address lists written as encoded words.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/CharScan.h"
#include "mime/HeaderCharset.h"
#include "mime/IdEMailAddress.h"
#include "mime/IdHeaderList.h"

// ---- Reading: encoded words in header values ----

// The value with its "=?ISO..." and "=?WINDOWS..." encoded words decoded
// (Q or base64) and every #0 removed; words of other charsets stay as
// written. Raises EConvertError for "=" followed by two characters that are
// not hexadecimal digits in Q text.
std::string DecodeEncodedWords(std::string_view value);
// Index of c in the base64 alphabet; 0 for any character outside it.
int Base64CharIndex(char c);

// ---- Writing: header text ----

inline constexpr TByteSet HeaderWordDelimiters{"\t\n\r "};
inline constexpr TByteSet AlwaysEncodedChars = TByteSet::Range(0x00, 0x1F) | TByteSet::Range(0x7F, 0xFF);
inline constexpr TByteSet QEncodedSpecials{"=?_"};
inline constexpr TByteSet AddressNameSpecials{"(),.:;<>@[\\]\""};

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
