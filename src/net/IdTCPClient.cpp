#include "IdTCPClient.h"

#include "IdIOHandlerSocket.h"

void TIdTCPClient::OpenConnection() {
    CloseConnection();
    SetIOHandler(std::make_unique<TIdIOHandlerSocket>(Host, Port, IdTimeouts));
}
