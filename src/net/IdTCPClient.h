#pragma once

#include "net/IdTCPConnection.h"

// The connection as a client: connects a socket to Host and Port, bounded
// by the time-outs in IdTimeouts as they stand when it opens.
class TIdTCPClient : public TIdTCPConnection {
public:
    // Resolves Host and connects; raises EIdHostNotFound, EIdSocketError or
    // EIdConnectTimeout. A client that plays a server from recorded bytes
    // (the fuzz target) connects a stream handler instead.
    virtual void OpenConnection();
};
