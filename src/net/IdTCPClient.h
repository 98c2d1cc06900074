#pragma once

#include "IdTCPConnection.h"

// The connection as a client: connects a socket to Host and Port.
class TIdTCPClient : public TIdTCPConnection {
public:
    // Resolves Host and connects; raises EIdHostNotFound or EIdSocketError.
    void OpenConnection();
};
