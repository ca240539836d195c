/*
 * Resolves a host name to its first IPv4 address in dotted text, and LocalIpv4Address feeds it the
 * machine's own name from gethostname. Each failure returns an empty string.
 */
#include "platform/LocalAddress.h"

#include "platform/LastError.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace platform {

std::string FirstIpv4Address(const std::string& host)
{
    if (host.empty()) {
        SetLastError(error::kInvalidParameter);
        return {};
    }
    // Asking only for AF_INET stream entries gives one entry per address instead of one per socket
    // type.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        SetLastError(error::kFileNotFound);
        return {};
    }
    std::string text;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addr == nullptr ||
            entry->ai_addrlen < static_cast<socklen_t>(sizeof(sockaddr_in))) {
            continue;
        }
        // The bytes are copied into an aligned sockaddr_in instead of being read through a cast
        // pointer, and the length check above ensures that many bytes exist.
        sockaddr_in address{};
        std::copy_n(reinterpret_cast<const unsigned char*>(entry->ai_addr), sizeof(address),
                    reinterpret_cast<unsigned char*>(&address));
        std::array<char, INET_ADDRSTRLEN> buffer{};
        if (inet_ntop(AF_INET, &address.sin_addr, buffer.data(), buffer.size()) != nullptr) {
            text = buffer.data();
            break;
        }
    }
    freeaddrinfo(found);
    return text;
}

std::string LocalIpv4Address()
{
    std::array<char, 256> name{};
    // Passing one byte less than the zeroed buffer keeps a terminating NUL even when a long name
    // is cut short.
    if (gethostname(name.data(), name.size() - 1) != 0) {
        SetLastError(errno);
        return {};
    }
    return FirstIpv4Address(name.data());
}

}  // namespace platform
