#pragma once
// TestDnsServer: a scripted DNS server on a loopback UDP socket, for the
// DNS query client's tests.
//
// Contract
// - The constructor binds a UDP socket to `address` (a 127.x.y.z text) and
//   `port` (0: any free port) and starts the serving thread; a failure to
//   bind throws std::runtime_error. The destructor stops the thread and
//   closes every socket it opened.
// - For each datagram received, the server records it and calls the
//   responder (on the serving thread) with it; each returned reply is sent
//   back to the datagram's sender, in order: from the server's own socket,
//   or from a fresh socket on `otherAddress` (another sender the client
//   must ignore). No replies: silence. Without a responder it stays silent.
// - Queries() and WaitForQueries() may be called from any thread.
//   WaitForQueries(n) blocks until n queries arrived or the server stops;
//   true when they arrived.
// - The Dns* helpers build messages: DnsName encodes a dotted name as
//   labels (no compression); DnsReply answers a query: its identifier, the
//   given flags and counts, its question copied, then the answers.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using DnsBytes = std::vector<uint8_t>;

struct DnsServerReply {
    DnsBytes bytes;
    // Empty: from the server's socket; else from a new socket bound to this
    // loopback address (any port).
    std::string otherAddress;
};

class TestDnsServer {
public:
    using Responder = std::function<std::vector<DnsServerReply>(const DnsBytes& query)>;

    explicit TestDnsServer(Responder responder, const std::string& address = "127.0.0.1", uint16_t port = 0);
    ~TestDnsServer();
    TestDnsServer(const TestDnsServer&) = delete;
    TestDnsServer& operator=(const TestDnsServer&) = delete;

    // The bound address in network byte order, and the bound port.
    uint32_t Address() const { return address_; }
    uint16_t Port() const { return port_; }

    std::vector<DnsBytes> Queries() const;
    bool WaitForQueries(std::size_t count) const;

private:
    void Serve();
    void Reply(const DnsServerReply& reply, const void* to, unsigned toLength) const;

    Responder responder_;
    int socket_ = -1;
    int stopPipe_[2] = {-1, -1};
    uint32_t address_ = 0;
    uint16_t port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<DnsBytes> queries_;
    bool stopped_ = false;
    std::thread thread_;
};

// One answer record; `name` is already encoded (labels or a pointer).
struct DnsAnswer {
    DnsBytes name;
    uint16_t type = 1;
    DnsBytes data;
};

// Offset of the question name in every message.
constexpr uint16_t kDnsQuestionOffset = 12;

DnsBytes DnsName(std::string_view dotted);
DnsBytes DnsPointer(uint16_t offset);
DnsBytes DnsReply(const DnsBytes& query, const std::vector<DnsAnswer>& answers, uint16_t flags = 0x8180);
// Same, with the answer count field set to `answerCount` whatever the
// records present.
DnsBytes DnsReplyWithCount(const DnsBytes& query, const std::vector<DnsAnswer>& answers, uint16_t answerCount,
                           uint16_t flags = 0x8180);
// A CNAME answer to the question name with the alias, then an A answer
// whose name is a pointer to the alias data (compressed) or the alias
// spelled out.
DnsBytes DnsCnameThenA(const DnsBytes& query, std::string_view alias, const DnsBytes& address, bool compressed);
