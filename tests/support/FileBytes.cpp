/*
 * Reads a whole file in binary mode into a string; only ReadWholeFile's result tells an unreadable
 * file apart from an empty one.
 */
#include "FileBytes.h"

#include <fstream>
#include <iterator>

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

std::string FileBytes(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}
