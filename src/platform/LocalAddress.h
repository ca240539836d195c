#pragma once
// LocalAddress: this machine's own IPv4 address, as other hosts would name it.
//
// Contract
// - LocalIpv4Address() is the first IPv4 address that the host's own name
//   (gethostname) resolves to, in dotted form ("192.168.1.20"); empty when
//   the name is unknown or has no IPv4 address. Resolving the name may ask
//   the configured name service.
// - FirstIpv4Address(host) is the same for any host name or numeric
//   address.
// - Any thread; blocks for as long as the resolver does.

#include <string>

namespace platform {

std::string LocalIpv4Address();
std::string FirstIpv4Address(const std::string& host);

}  // namespace platform
