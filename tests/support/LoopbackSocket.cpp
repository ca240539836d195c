/*
 * Wraps the POSIX socket calls the test servers need, limited to IPv4 loopback. LoopbackAddress
 * checks the address, BindLoopback uses it to create and bind a socket, and LocalEnd and PeerEnd
 * share End to report either end of a socket.
 */
#include "support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

using EndQuery = int (*)(int, sockaddr*, socklen_t*);

// getsockname and getpeername share this signature, so one function serves both ends; a failed
// query or a non-IPv4 socket gives an empty string and port 0.
std::pair<std::string, uint16_t> End(int socket, EndQuery query)
{
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    if (query(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        address.sin_family != AF_INET) {
        return {};
    }
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text)) == nullptr) {
        return {};
    }
    return {text, ntohs(address.sin_port)};
}

}  // namespace

sockaddr_in LoopbackAddress(const std::string& address, uint16_t port)
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 ||
        (ntohl(where.sin_addr.s_addr) >> 24) != 127) {
        throw std::runtime_error("not a loopback address: " + address);
    }
    return where;
}

int BindLoopback(const std::string& address, uint16_t port)
{
    const sockaddr_in where = LoopbackAddress(address, port);
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        throw std::runtime_error("socket failed");
    }
    const int on = 1;
    // SO_REUSEADDR lets a port in TIME_WAIT be bound again; a failure to set it is ignored.
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (bind(socket, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0) {
        // The socket is closed before throwing, so a failed bind leaves no open descriptor.
        close(socket);
        throw std::runtime_error("cannot bind " + address + ":" + std::to_string(port));
    }
    return socket;
}

uint16_t LocalPort(int socket)
{
    return LocalEnd(socket).second;
}

std::pair<std::string, uint16_t> LocalEnd(int socket)
{
    return End(socket, getsockname);
}

std::pair<std::string, uint16_t> PeerEnd(int socket)
{
    return End(socket, getpeername);
}
