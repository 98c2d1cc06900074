#pragma once

#include <sys/stat.h>

// The permission bits with the set-id and sticky bits.
constexpr mode_t AllModeBits = 07777;

// Gives the new file `fresh` everything the old file `old` (open for
// reading, described by `oldInfo`) carries besides its content: owner and
// group, every mode bit (set-id and sticky too), the extended attributes
// this user can see (access lists among them; the system hides others'
// trusted ones) and the inode flags a user may set. True only when the new file
// ends up with all of it; false when the system does not let this user give
// it something (another owner, a group the user is not in, a set-id bit the
// system drops, an attribute it refuses), and the file must then be
// replaced in place instead of by a rename. The system itself drops a file
// capability from any file written, this one as the old one in place.
bool MatchFileAttributes(int fresh, int old, const struct stat& oldInfo);
