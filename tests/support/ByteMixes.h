#pragma once

#include <cstddef>
#include <random>
#include <string>

// Repeatable bytes for tests and benchmarks.

// Byte i of a fixed mix of every value (what MixBytes and a big scratch file hold).
char MixByte(std::size_t i);
std::string MixBytes(std::size_t size);

// Bytes of every value from a fixed seed.
std::string RandomBytes(std::size_t size, unsigned seed = 20240601);
// The next size bytes of a generator a test goes on drawing from.
std::string RandomBytes(std::mt19937& rng, std::size_t size);

// Every byte value once, in order.
std::string AllByteValues();
