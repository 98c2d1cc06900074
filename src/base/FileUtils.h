#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TStream;
class TFileStream;

// The system's temporary folder: TMPDIR when set, else /tmp.
std::string TempFolder();
// Creates an empty file with a unique name and the prefix "rvq" in the
// temporary folder (mode 0600) and returns its path. Raises EFCreateError.
std::string NewTempFileName();
// The same new file, kept open for writing: what is written goes into the
// file that was made, whatever takes its name in the folder afterwards.
TFileStream NewTempFile();
// The whole file, read to its end, or an empty string when it cannot be
// opened or is no regular file.
std::string ReadFileToString(const std::string& path);
// The one way the program replaces a file the user chose. The bytes `write`
// puts into the stream go into a new file beside the chosen one, and only
// once all of them are on disk is it renamed over the old file: a save that
// fails at any point (a full disk included) leaves the old file as it was
// and nothing beside it. That rename happens only where the new file keeps
// everything the old one had: its owner and group, every mode bit, its
// extended attributes and inode flags, its being the one name of its
// content and no mount; and only where the folder lets the user create and
// rename. Otherwise the old file itself is written from its start, cut to
// the new length and synced; a failure then may have damaged it, and the
// error says so. A file system with no room left for the new file, or for
// what it must carry, fails the save instead, as a full disk would damage
// the old file; where the caller gives the `length` it will write, that
// much room is asked for before any byte is written, so that a disk without
// it fails the save with the old file whole; room asked for and not used
// is given back, and a save in place that fails puts back the old file's
// mode bits (and, where it wrote nothing, its time). A file under another
// program's lease is written once the lease is let go or broken. A new file
// gets what creating it would give. A link is followed as the system
// follows one: the file it names is replaced and the link stays, but
// another user's link in a sticky folder everyone may write (such as /tmp)
// is refused unless it is the folder owner's. A device or a named pipe is written to directly, and a
// pipe nobody reads fails at once. A folder, or a file the user may not
// write, is refused, and so is a file that took the chosen name while the
// save went on. Raises what `write` raises, EWriteError naming `path` and
// the system's reason when the bytes cannot be written, or EFCreateError
// naming `path` with the system's reason.
void WriteFileReplacing(const std::string& path, const std::function<void(TStream&)>& write,
                        std::optional<std::uint64_t> length = std::nullopt);
