#pragma once

#include <string>
#include <string_view>
#include <vector>

class TIdMessage;

// The message as the writer writes it to a memory stream.
std::string WrittenText(TIdMessage& msg, bool headerOnly = false);

// The lines of a text split at CR LF; a text that ends in CR LF gives no
// empty last line.
std::vector<std::string> CrLfLines(std::string_view text);
