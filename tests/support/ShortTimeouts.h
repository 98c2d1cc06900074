#pragma once

#include "net/IdTimeouts.h"

// Sets the connections' time-outs for one test and puts the old ones back.
class ShortTimeouts {
public:
    ShortTimeouts(int connectMs, int inactivityMs) : FSaved(IdTimeouts) {
        IdTimeouts.ConnectMs = connectMs;
        IdTimeouts.InactivityMs = inactivityMs;
    }
    ~ShortTimeouts() { IdTimeouts = FSaved; }
    ShortTimeouts(const ShortTimeouts&) = delete;
    ShortTimeouts& operator=(const ShortTimeouts&) = delete;

private:
    TIdTimeouts FSaved;
};
