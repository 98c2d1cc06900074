#pragma once

#include <string>

// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// The bytes of a file; "" when it cannot be read.
std::string FileBytes(const std::string& path);
