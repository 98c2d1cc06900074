#pragma once

#include <sys/stat.h>

// Gives the new file `fresh` everything the old file `old` (open for
// reading, described by `oldInfo`) carries besides its content: owner and
// group, every mode bit (set-id and sticky too), its extended attributes
// (access lists among them) and its inode flags. True only when the new file
// ends up with all of it; false when the system does not let this user give
// it something (another owner, a group the user is not in, a set-id bit the
// system drops, an attribute it refuses), and the file must then be
// replaced in place instead of by a rename.
bool MatchFileAttributes(int fresh, int old, const struct stat& oldInfo);
