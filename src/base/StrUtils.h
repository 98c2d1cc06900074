#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Removes every character whose code is at most that of the blank (32).
std::string TrimBlanks(std::string_view text);
// TrimBlanks as a view into text: for appending a trimmed piece without a copy.
std::string_view TrimmedBlanks(std::string_view text);
std::string TrimBlanksLeft(std::string_view text);
std::string TrimBlanksRight(std::string_view text);
// TrimBlanks without a new string: for texts trimmed again and again as they grow.
void TrimBlanksInPlace(std::string& text);

// Upper case of the ASCII letters a..z only; every other byte stays.
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string AsciiUpperCase(std::string_view text);
// Upper case by the program's code page (windows-1251): Latin and Cyrillic.
std::string LocaleUpperCase(std::string_view text);
char LocaleUpper(char c);
// Whole strings equal without regard to case by the program's code page.
bool LocaleSameTextIgnoreCase(std::string_view a, std::string_view b);

// 1-based position of the first occurrence of needle in text, 0 when absent
// (also for an empty needle).
std::size_t TextPos(std::string_view needle, std::string_view text);

std::string IntToDecimal(std::int64_t value);

// The class library's integer reading: leading blanks, one optional sign,
// decimal digits, or hexadecimal digits after "$", "x" or "0x", nothing after.
// ParseIntStrict raises EConvertError "'%s' ist kein gültiger Integerwert".
std::int32_t ParseIntStrict(std::string_view text);
std::int32_t ParseIntOrDefault(std::string_view text, std::int32_t defaultValue);
bool TryParseInt(std::string_view text, std::int32_t& value);

// The file name of a path: what follows the last separator ("/" or "\").
std::string NameOfPath(std::string_view path);
// The folder of a path, its last separator included.
std::string DirectoryOfPath(std::string_view path);

// Returns the text before the first delimiter and removes it, delimiter
// included, from text; without a delimiter the whole text is taken.
std::string CutToken(std::string& text, std::string_view delimiter);
