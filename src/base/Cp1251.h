#pragma once

#include <string>
#include <string_view>

// The program's ANSI code page, windows-1251, at the boundary to Unicode text
// (the windows). Bytes inside the program are never converted.
std::u16string AnsiToUnicode(std::string_view ansi);
// The same into room for ansi.size() characters that the caller provides
// (a big text goes straight into the buffer that will keep it).
void AnsiToUnicodeInto(std::string_view ansi, char16_t* out);
// Characters windows-1251 cannot hold become "?".
std::string UnicodeToAnsi(std::u16string_view text);
