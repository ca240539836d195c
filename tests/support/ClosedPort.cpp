/*
 * Finds a free loopback port by binding to port 0, then closing without listening.
 */
#include "support/ClosedPort.h"

#include "support/LoopbackSocket.h"

#include <unistd.h>

uint16_t FindClosedPort(const std::string& address)
{
    const int socket = BindLoopback(address, 0);
    const uint16_t port = LocalPort(socket);
    close(socket);
    return port;
}
