/*
 * Sends one DNS type A query over UDP to a chosen server and waits for the reply.
 * BuildDNSQueryMessage encodes the name, SendQuery sends it, and DNSQuery polls the socket in
 * short steps, filtering datagrams by sender with ReceiveFromServer and by content with
 * ParseDNSResponse. The wait ends on an answer, a decode failure, a stop request or the deadline.
 * DNSInit and DNSCleanup manage the context's socket and identifier, which each query and its
 * reply check share.
 */
#include "util/DNSQuery.h"

#include "platform/ThreadIds.h"
#include "util/DNSResponseParser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <span>

namespace {

constexpr std::size_t kMaxLabelLength = 63;
constexpr std::size_t kReceiveSize = 1024;
constexpr int64_t kDeadlineMs = 1500;
// Reported as elapsed on timeout, one millisecond past kDeadlineMs.
constexpr uint32_t kTimedOutElapsed = 1501;
constexpr int64_t kWaitStepMs = 100;

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool SendQuery(const DNSQueryContext& context, const std::vector<uint8_t>& message, const sockaddr_in& server)
{
    const ssize_t sent = ::sendto(context.socket, message.data(), message.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&server), sizeof(server));
    // A partial send counts as failure; the whole message must leave as one datagram.
    return sent == static_cast<ssize_t>(message.size());
}

// Waits up to `ms` for a datagram; true when one can be read.
bool WaitReadable(int socket, int64_t ms)
{
    pollfd entry{socket, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(ms));
    return ready > 0 && (entry.revents & POLLIN) != 0;
}

// Reads one datagram; nullopt when none could be read, it came from
// another sender, or it was longer than kReceiveSize bytes.
std::optional<std::vector<uint8_t>> ReceiveFromServer(int socket, const sockaddr_in& server)
{
    std::vector<uint8_t> datagram(kReceiveSize);
    sockaddr_in from{};
    socklen_t fromLength = sizeof(from);
    // MSG_TRUNC makes recvfrom report a datagram's full length even when it exceeds the buffer,
    // which is how a reply longer than 1024 bytes is caught below. MSG_DONTWAIT keeps the read
    // from blocking if the datagram that poll saw is gone.
    const ssize_t received = ::recvfrom(socket, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received < 0 || static_cast<std::size_t>(received) > kReceiveSize) {
        return std::nullopt;
    }
    // Datagrams from any other address or port are dropped, so they cannot end the wait.
    if (fromLength != sizeof(from) || from.sin_family != AF_INET ||
        from.sin_addr.s_addr != server.sin_addr.s_addr || from.sin_port != server.sin_port) {
        return std::nullopt;
    }
    datagram.resize(static_cast<std::size_t>(received));
    return datagram;
}

}  // namespace

DNSQueryContext::~DNSQueryContext()
{
    DNSCleanup(*this);
}

std::optional<std::vector<uint8_t>> BuildDNSQueryMessage(std::string_view host, uint16_t id)
{
    // The identifier goes low byte first; ParseDNSResponse reads the reply's identifier in the
    // same order, so the two compare equal.
    std::vector<uint8_t> message{
        static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8),  // identifier
        0x01, 0x00,                                                      // recursion desired
        0x00, 0x01,                                                      // one question
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                              // no other records
    };
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view part = host.substr(start, dot - start);
        start = dot + 1;
        if (part.empty()) {
            continue;
        }
        if (part.size() > kMaxLabelLength) {
            return std::nullopt;
        }
        message.push_back(static_cast<uint8_t>(part.size()));
        message.insert(message.end(), part.begin(), part.end());
        // The 5 reserves room for the tail, so the finished message stays within
        // kDNSQueryBufferSize.
        if (message.size() + 5 > kDNSQueryBufferSize) {
            return std::nullopt;
        }
    }
    const uint8_t tail[] = {0x00, 0x00, 0x01, 0x00, 0x01};  // end of name, type A, class IN
    message.insert(message.end(), std::begin(tail), std::end(tail));
    return message;
}

bool DNSInit(DNSQueryContext& context)
{
    // Closing any earlier socket first lets DNSInit run again on the same context without leaking
    // a descriptor.
    DNSCleanup(context);
    context.socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    context.id = static_cast<uint16_t>(platform::CurrentProcessId() & 0xFFFF);
    context.ready = context.socket >= 0;
    return context.ready;
}

void DNSCleanup(DNSQueryContext& context)
{
    if (context.socket >= 0) {
        ::close(context.socket);
    }
    // Resetting to -1 means a second cleanup, or the destructor after a cleanup, closes nothing.
    context.socket = -1;
    context.ready = false;
}

bool DNSQuery(std::string_view host, uint32_t& elapsed, std::vector<std::string>* addresses,
              DNSQueryContext& context, uint32_t server, std::vector<std::string>* aliases)
{
    if (!context.ready || host.empty()) {
        return false;
    }
    const std::optional<std::vector<uint8_t>> message = BuildDNSQueryMessage(host, context.id);
    if (!message) {
        return false;
    }
    sockaddr_in serverAddress{};
    serverAddress.sin_family = AF_INET;
    serverAddress.sin_port = htons(context.serverPort);
    serverAddress.sin_addr.s_addr = server;
    if (!SendQuery(context, *message, serverAddress)) {
        return false;
    }
    // Aliases are cleared only after a successful send, so a failed send leaves them as they were.
    if (aliases != nullptr) {
        aliases->clear();
    }
    const int64_t start = NowMs();
    for (int64_t waited = 0; waited <= kDeadlineMs; waited = NowMs() - start) {
        if (context.stopRequested && context.stopRequested()) {
            elapsed = static_cast<uint32_t>(waited);
            return false;
        }
        // The last wait is shortened to end just past the deadline: with waited at 1450 it is
        // min(100, 51) = 51 ms.
        if (!WaitReadable(context.socket, std::min(kWaitStepMs, kDeadlineMs - waited + 1))) {
            continue;
        }
        const std::optional<std::vector<uint8_t>> datagram = ReceiveFromServer(context.socket, serverAddress);
        if (!datagram) {
            continue;
        }
        DNSResponse response = ParseDNSResponse(*datagram, context.id);
        // Ignored replies, such as one with another identifier, do not end the query; the loop
        // keeps waiting.
        if (response.status == DNSResponseStatus::kIgnored) {
            continue;
        }
        // Set before the malformed check, so a decode failure also reports when it arrived.
        elapsed = static_cast<uint32_t>(NowMs() - start);
        if (response.status == DNSResponseStatus::kMalformed) {
            return false;
        }
        if (addresses != nullptr) {
            *addresses = std::move(response.addresses);
        }
        if (aliases != nullptr) {
            *aliases = std::move(response.aliases);
        }
        return true;
    }
    elapsed = kTimedOutElapsed;
    return false;
}
