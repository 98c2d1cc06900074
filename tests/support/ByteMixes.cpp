/*
 * Makes repeatable byte strings: a mix fixed by position alone, pseudo-random bytes from a seed or
 * from a generator the caller keeps drawing from, and every byte value in order. No state is kept
 * between calls except what a passed-in generator holds.
 */
#include "ByteMixes.h"

// Byte i depends only on i, so any slice of MixBytes can be checked by its position without
// keeping the whole string.
char MixByte(std::size_t i) { return static_cast<char>((i * 2654435761u) >> 13); }

std::string MixBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = MixByte(i);
    return bytes;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    // Only the low 8 bits of each 32-bit draw are kept.
    for (auto& b : bytes) b = static_cast<char>(generator() & 0xFF);
    return bytes;
}

std::string RandomBytes(std::mt19937& rng, std::size_t size) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(byte(rng));
    return bytes;
}

std::string AllByteValues() {
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    return bytes;
}
