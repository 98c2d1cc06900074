#pragma once

#include "IdTCPConnection.h"

// The connection as a client: connects a socket to Host and Port, bounded
// by the time-outs in IdTimeouts as they stand when it opens.
class TIdTCPClient : public TIdTCPConnection {
public:
    // Resolves Host and connects; raises EIdHostNotFound, EIdSocketError or
    // EIdConnectTimeout.
    void OpenConnection();
};
