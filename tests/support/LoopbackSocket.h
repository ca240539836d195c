#pragma once
// LoopbackSocket: the socket chores of the test servers, kept to loopback.
//
// Contract
// - LoopbackAddress(address, port): the socket address of dotted IPv4
//   `address` and `port`; throws std::runtime_error when `address` is not
//   inside 127.0.0.0/8 (tests never touch another network).
// - BindLoopback(address, port): a new close-on-exec TCP socket bound to
//   `address`:`port` (port 0: any free port), with SO_REUSEADDR; the caller
//   owns it. Throws std::runtime_error when `address` is not dotted IPv4
//   inside 127.0.0.0/8 (tests never touch another network) or binding
//   fails.
// - LocalPort(socket): the port the socket is bound to; 0 on error.
// - LocalEnd(socket) / PeerEnd(socket): the address text and port of the
//   socket's own and remote end; ("", 0) on error.
// - Any thread.

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <utility>

sockaddr_in LoopbackAddress(const std::string& address, uint16_t port);
int BindLoopback(const std::string& address, uint16_t port);
uint16_t LocalPort(int socket);
std::pair<std::string, uint16_t> LocalEnd(int socket);
std::pair<std::string, uint16_t> PeerEnd(int socket);
