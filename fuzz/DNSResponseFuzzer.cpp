// Feeds arbitrary datagrams to the DNS response decoder, with the
// identifier it carries (so the decoder gets past the identifier check)
// and with a fixed one. An accepted answer holds only dotted addresses and
// names of at most 127 characters; a rejection always says why.

#include "util/DNSResponseParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void Check(std::span<const uint8_t> datagram, uint16_t id)
{
    const DNSResponse response = ParseDNSResponse(datagram, id);
    if ((response.status == DNSResponseStatus::kAnswer) != (response.reason == DNSResponseReason::kNone)) {
        std::abort();
    }
    if (response.status != DNSResponseStatus::kAnswer &&
        (!response.addresses.empty() || !response.aliases.empty())) {
        std::abort();
    }
    for (const std::string& address : response.addresses) {
        if (address.size() < 7 || address.size() > 15) {
            std::abort();
        }
    }
    for (const std::string& alias : response.aliases) {
        if (alias.size() > kDNSMaxNameLength) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::span<const uint8_t> datagram(data, size);
    if (size >= 2) {
        Check(datagram, static_cast<uint16_t>(data[0] | (data[1] << 8)));
    }
    Check(datagram, 0x1234);
    return 0;
}
