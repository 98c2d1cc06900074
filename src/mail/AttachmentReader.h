#pragma once

#include <cstddef>
#include <string>

// A file to attach, opened once before the dialogue connects and read from
// that open file: a file removed or replaced afterwards is still sent as it
// was opened. Its length is not trusted (files of the process table report
// 0): it is read to its end.
class TAttachmentReader {
public:
    // Raises EFOpenError when the file cannot be opened or is no regular file
    // (a named pipe would otherwise hold the program before it connects).
    explicit TAttachmentReader(const std::string& path);
    ~TAttachmentReader();
    TAttachmentReader(TAttachmentReader&& other) noexcept;
    TAttachmentReader& operator=(TAttachmentReader&&) = delete;
    TAttachmentReader(const TAttachmentReader&) = delete;
    TAttachmentReader& operator=(const TAttachmentReader&) = delete;

    // Fills the buffer; fewer bytes than asked only at the end of the file.
    // Raises EReadError when reading fails.
    std::size_t ReadRun(char* buffer, std::size_t size);

private:
    int FHandle = -1;
};
