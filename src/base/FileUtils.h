#pragma once

#include <string>

// The system's temporary folder: TMPDIR when set, else /tmp.
std::string TempFolder();
// Creates an empty file with a unique name and the prefix "rvq" in the
// temporary folder (mode 0600) and returns its path. Raises EFCreateError.
std::string NewTempFileName();
// Copies a file, replacing the destination when it exists. Returns false on
// any failure (a partly written destination is removed); a destination that
// is the source itself fails and leaves the file as it was.
bool CopyFileReplacing(const std::string& source, const std::string& destination);
