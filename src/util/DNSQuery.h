#pragma once
// DNSQuery: a minimal DNS stub client that asks one given server, over
// UDP, for the IPv4 addresses (type A) of a host name, bypassing the
// system resolver.
//
// Use: DNSInit(context) once, then DNSQuery(...) for each server or name,
// then DNSCleanup(context). Callers check `ready` and their own stop flag
// between queries.
//
// Contract
// - A DNSQueryContext belongs to one thread; its queries run one after
//   another. It owns its socket; not copyable. Its destructor closes what
//   DNSCleanup would close.
// - DNSInit(context): creates an IPv4 UDP socket and takes the query
//   identifier from the low 16 bits of the process id. True when the
//   context is ready for queries; false when the socket could not be made.
//   `ready` holds the result.
// - DNSQuery(host, elapsed, addresses, context, server, aliases): sends one
//   query for `host` to `server` (an IPv4 address in network byte order) at
//   port `context.serverPort` (53 unless a test points it elsewhere), then
//   waits at most 1500 ms, in waits of at most 100 ms, for an answer.
//   Only datagrams from the server's address and port are looked at; of
//   those, the ones DNSResponseParser ignores (another identifier, an error
//   response code, no answer, ...) are skipped and the waiting goes on.
//   True: an answer arrived; `elapsed` is the milliseconds between the send
//   and its receipt, `addresses` (when given) is replaced by its addresses
//   in dotted form, in answer order (possibly none), and `aliases` (when
//   given) holds its CNAME names.
//   False: the context is not ready, the host is empty, the host cannot be
//   encoded (a part longer than 63 bytes, or a message longer than 271
//   bytes; nothing is sent), the send failed, an answer failed to decode
//   (at once), the stop predicate asked to stop, or no answer came within
//   1500 ms (`elapsed` is then 1501). `addresses` is left unchanged on
//   every failure; `aliases` is cleared once the query is sent.
// - Stopping: when `context.stopRequested` is set, it is called before
//   each wait of at most 100 ms; true ends the query with false at once
//   (`elapsed` is the time waited so far). A caller's stop flag is thus
//   honoured within one wait.
// - Times come from a monotonic clock, so neither wall-clock changes nor
//   the tick-count test shift affect the deadline.
// - DNSCleanup(context): closes the socket and clears `ready`; safe to call
//   twice or on a context that never became ready.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The longest query message sent, in bytes.
constexpr std::size_t kDNSQueryBufferSize = 271;
constexpr uint16_t kDNSDefaultServerPort = 53;

struct DNSQueryContext {
    DNSQueryContext() = default;
    ~DNSQueryContext();
    DNSQueryContext(const DNSQueryContext&) = delete;
    DNSQueryContext& operator=(const DNSQueryContext&) = delete;

    bool ready = false;
    int socket = -1;
    uint16_t id = 0;
    // The server's UDP port; tests point it at a server of their own.
    uint16_t serverPort = kDNSDefaultServerPort;
    // Optional; asked before each wait. True stops the query.
    std::function<bool()> stopRequested;
};

bool DNSInit(DNSQueryContext& context);

bool DNSQuery(std::string_view host, uint32_t& elapsed, std::vector<std::string>* addresses,
              DNSQueryContext& context, uint32_t server, std::vector<std::string>* aliases);

void DNSCleanup(DNSQueryContext& context);

// The query message for `host` with identifier `id` (sent least
// significant byte first): header, the host's non-empty dot-separated parts
// as labels, type A, class IN. nullopt when a part is longer than 63 bytes
// or the message would exceed kDNSQueryBufferSize bytes.
std::optional<std::vector<uint8_t>> BuildDNSQueryMessage(std::string_view host, uint16_t id);
