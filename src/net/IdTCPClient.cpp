/*
 * Opens a socket to Host and Port, closing any earlier connection first.
 */
#include "net/IdTCPClient.h"

#include "net/IdIOHandlerSocket.h"

void TIdTCPClient::OpenConnection() {
    CloseConnection();
    SetIOHandler(std::make_unique<TIdIOHandlerSocket>(Host, Port, IdTimeouts));
}
