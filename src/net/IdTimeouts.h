#pragma once

// How long a connection waits, in milliseconds; 0 waits without limit. The
// one place these values live: a connection takes them when it opens, and
// tests make them small here.
struct TIdTimeouts {
    // The whole connect attempt, every address of the host included: a host
    // that drops the attempt would otherwise hold the window for minutes.
    int ConnectMs = 30000;
    // No byte moving, reading or writing: a server that stops speaking or
    // stops reading ends the dialogue instead of freezing it for good.
    int InactivityMs = 60000;
    // One whole reply, from the moment its command has gone out to its last
    // line: a server that sends a byte now and then, just often enough for
    // the inactivity time-out, is cut off here. A long answer read with a
    // floor of bytes (a message's text) is instead cut off once too few bytes
    // came within the last such time.
    int ReplyMs = 120000;
};

inline TIdTimeouts IdTimeouts;
