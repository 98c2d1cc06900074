#pragma once

#include <string>
#include <string_view>

// Bytes as C++ would spell them, in quotes, so that a failing case reads back
// exactly: CR, LF and tab by their escapes, other control and non-ASCII bytes
// as \xHH.
std::string Escaped(std::string_view bytes);
