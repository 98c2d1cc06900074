#pragma once

struct TSendRequest;
struct TFetchRequest;

// Text typed or pasted into a field must never become a command: a CR or LF
// in any field whose text goes into a command line or a header line raises
// EIdLineBreakInField naming the field (by its caption on the tab). The
// dialogues check before they connect, so nothing is sent.
void CheckSendRequest(const TSendRequest& request);
void CheckFetchRequest(const TFetchRequest& request);
