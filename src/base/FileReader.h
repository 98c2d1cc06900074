#pragma once

#include <cstddef>
#include <string>

class TStream;

// The program's one way to open a file for reading: a regular file, opened
// without waiting (a named pipe would otherwise hold the program), failing
// with EFOpenError. An attachment is opened once before the dialogue connects
// and read from that open file: a file removed or replaced afterwards is
// still sent as it was opened. Its length is not trusted (files of the
// process table report 0): it is read to its end.
class TFileReader {
public:
    // Raises EFOpenError when the file cannot be opened or is no regular file
    // (a named pipe would otherwise hold the program before it connects).
    explicit TFileReader(const std::string& path);
    ~TFileReader();
    TFileReader(TFileReader&& other) noexcept;
    TFileReader& operator=(TFileReader&&) = delete;
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    // Fills the buffer; fewer bytes than asked only at the end of the file.
    // Raises EReadError when reading fails.
    std::size_t ReadRun(char* buffer, std::size_t size);
    // Writes the rest of the file to the destination. Raises EReadError, or
    // what writing to the destination raises.
    void CopyTo(TStream& destination);
    int Handle() const { return FHandle; }
    // Hands the open handle over to a caller that closes it.
    int Release();

private:
    int FHandle = -1;
};
