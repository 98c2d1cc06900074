#pragma once

#include <sys/stat.h>

// The permission bits with the set-id and sticky bits.
constexpr mode_t AllModeBits = 07777;

// Gives the new file `fresh` everything the old file `old` (open for
// reading, described by `oldInfo`) carries besides its content: owner and
// group, every mode bit (set-id and sticky too), the extended attributes
// this user can see (access lists among them; the system hides others'
// trusted ones) and the inode flags a user may set. Answers 0 when the new
// file ends up with all of it, else the system's error number. The system
// itself drops a file capability from any file written, this one as the old
// one in place.
int MatchFileAttributes(int fresh, int old, const struct stat& oldInfo);

// Whether a failed MatchFileAttributes means the system will not let this
// user give the new file what the old one has (another owner, a group the
// user is not in, a set-id bit the system drops, an attribute or flag it
// refuses): the old file must then be written in place instead. Any other
// failure (no room for an attribute, an I/O error) fails the save, as
// writing in place on such a file system could damage the old file.
bool IsRefusedAttribute(int error);
