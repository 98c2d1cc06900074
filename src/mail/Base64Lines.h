#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Base64 (standard alphabet, "=" padding) in lines of 76 characters joined by
// CR LF, no CR LF after the last line. Every 57 input bytes make one line.
std::string Base64EncodeLines(std::string_view input);

// The exact length of the encoded text of n input bytes.
std::size_t Base64EncodedLength(std::uint32_t n);
// Fills output, which holds Base64EncodedLength(n) characters.
void Base64EncodeBuffer(const unsigned char* input, std::uint32_t n, char* output);
// Writes the lines of the n div 57 full groups of 57 bytes.
void Base64EncodeFullLines(const unsigned char* input, std::uint32_t n, char* output);
// Writes the last, shorter line of r (0..56) bytes.
void Base64EncodeTail(const unsigned char* input, std::uint32_t r, char* output);
