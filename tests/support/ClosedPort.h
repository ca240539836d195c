#pragma once
// ClosedPort: a TCP port on a loopback address where nothing listens, for
// tests of refused connections.
//
// Contract
// - FindClosedPort(address) binds a socket to `address` (dotted IPv4 in
//   127.0.0.0/8) with port 0, takes the port the system chose and closes
//   the socket without listening, so a connection to it is refused until
//   some other program happens to take the port. Throws
//   std::runtime_error when the address is not loopback or binding fails.
// - Any thread.

#include <cstdint>
#include <string>

uint16_t FindClosedPort(const std::string& address = "127.0.0.1");
