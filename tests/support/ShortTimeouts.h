#pragma once

#include "net/IdTimeouts.h"

// Sets the connections' time-outs for one test and puts the old ones back.
class ShortTimeouts {
public:
    // The reply time-out stays as it stands unless given.
    ShortTimeouts(int connectMs, int inactivityMs, int replyMs = IdTimeouts.ReplyMs) : FSaved(IdTimeouts) {
        IdTimeouts.ConnectMs = connectMs;
        IdTimeouts.InactivityMs = inactivityMs;
        IdTimeouts.ReplyMs = replyMs;
    }
    ~ShortTimeouts() { IdTimeouts = FSaved; }
    ShortTimeouts(const ShortTimeouts&) = delete;
    ShortTimeouts& operator=(const ShortTimeouts&) = delete;

private:
    TIdTimeouts FSaved;
};
