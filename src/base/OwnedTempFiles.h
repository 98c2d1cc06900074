#pragma once

#include <string>

// The temporary files this process keeps for an owner (a decoded
// attachment's file): recorded when the owner takes one, removed with the
// owner, and whatever is still recorded when the process ends through
// exit() or a return from main is removed then too, so that neither a
// quit that skips the owners' destructors (the display library calling
// exit() when the display goes away) nor an owner that is never freed
// leaves a copy in the temporary folder. A crash, _exit or SIGKILL removes
// nothing. A forked child removes at its exit only what it recorded itself,
// never its parent's files. Safe to call from any thread.

// Records path as a temporary file of this process; recording it twice is
// recording it once.
void RecordOwnedTempFile(const std::string& path);
// Removes the file and forgets it when this process recorded it and has not
// removed it since; any other path is left alone, so that a name the
// system has handed out again since is never touched.
void RemoveOwnedTempFile(const std::string& path);
