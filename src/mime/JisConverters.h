#pragma once

// Japanese text in its two mail forms: Shift_JIS, as the program holds it,
// and ISO-2022-JP, as headers carry it.

#include <string>
#include <string_view>

// The escapes that switch ISO-2022-JP text to JIS X 0208 and back to ASCII.
inline constexpr std::string_view EscToDoubleByte = "\x1B$B";
inline constexpr std::string_view EscToSingleByte = "\x1B(B";

// ISO-2022-JP text (JIS X 0208 between ESC "$B" and ESC "(B") as Shift_JIS.
std::string Iso2022JpToShiftJis(std::string_view text);
// Shift_JIS as ISO-2022-JP; bytes that are no valid Shift_JIS are dropped.
std::string ShiftJisToIso2022Jp(std::string_view text);
