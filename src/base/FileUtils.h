#pragma once

#include <functional>
#include <string>

class TStream;

// The system's temporary folder: TMPDIR when set, else /tmp.
std::string TempFolder();
// Creates an empty file with a unique name and the prefix "rvq" in the
// temporary folder (mode 0600) and returns its path. Raises EFCreateError.
std::string NewTempFileName();
// The whole file, read to its end, or an empty string when it cannot be
// opened or is no regular file.
std::string ReadFileToString(const std::string& path);
// Copies a file, replacing the destination when it exists. The source is
// opened as TFileReader opens it. Returns false on any failure (a partly written destination is removed); a destination
// that is the source itself fails and leaves the file as it was.
bool CopyFileReplacing(const std::string& source, const std::string& destination);
// Writes a file through `write` into a new file beside it, and only once
// every byte is on disk renames that over `path`: a save that fails at any
// point (a full disk included) leaves an existing file as it was. A file
// that is replaced keeps its permissions; a link is followed, so the file it
// names is replaced and the link stays. A device or a pipe is written to
// directly. Raises what `write` raises, or
// EFCreateError / EWriteError.
void WriteFileReplacing(const std::string& path, const std::function<void(TStream&)>& write);
