#pragma once

#include <string>
#include <string_view>

// The program's ANSI code page, windows-1251, at the boundary to Unicode text
// (the windows). Bytes inside the program are never converted.
std::u16string AnsiToUnicode(std::string_view ansi);
// Characters windows-1251 cannot hold become "?".
std::string UnicodeToAnsi(std::u16string_view text);
