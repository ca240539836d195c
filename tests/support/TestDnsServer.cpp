/*
 * Runs a UDP server on loopback with one thread. The thread polls the socket and a stop pipe,
 * records each datagram under mutex_, wakes waiters and sends the responder's replies back to the
 * sender. The destructor writes to the pipe, or closes its write end, to end the loop, then joins
 * the thread and closes the descriptors. On exit, Serve sets stopped_ so a waiter in
 * WaitForQueries is released instead of blocking forever. The free Dns* functions build
 * wire-format messages with big-endian 16-bit fields, for responders to return.
 */
#include "support/TestDnsServer.h"

#include "support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace {

int BoundSocket(const sockaddr_in& socketAddress)
{
    // SOCK_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof(socketAddress)) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    return fd;
}

void Append16(DnsBytes& bytes, uint16_t value)
{
    // High byte first, as network byte order needs: 0x8180 becomes 0x81 then 0x80.
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
}

}  // namespace

TestDnsServer::TestDnsServer(Responder responder, const std::string& address, uint16_t port)
    : responder_(std::move(responder))
{
    const sockaddr_in wanted = LoopbackAddress(address, port);
    // With port 0 the kernel picks a free port, and getsockname below reads back the one actually
    // bound.
    socket_ = BoundSocket(wanted);
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &length) != 0 ||
        ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        ::close(socket_);
        throw std::runtime_error("server set-up failed");
    }
    address_ = bound.sin_addr.s_addr;
    port_ = ntohs(bound.sin_port);
    // The thread starts last, after every field that Serve reads has been set.
    thread_ = std::thread([this] { Serve(); });
}

TestDnsServer::~TestDnsServer()
{
    const char stop = 's';
    // One byte is enough, because Serve stops as soon as the pipe's read end reports any event.
    if (::write(stopPipe_[1], &stop, 1) != 1) {
        // Closing the write end wakes the serving thread's poll as well.
        ::close(stopPipe_[1]);
        stopPipe_[1] = -1;
    }
    // Joining before closing keeps Serve from polling a descriptor that is already closed.
    thread_.join();
    ::close(socket_);
    ::close(stopPipe_[0]);
    if (stopPipe_[1] >= 0) {
        ::close(stopPipe_[1]);
    }
}

std::vector<DnsBytes> TestDnsServer::Queries() const
{
    const std::lock_guard lock(mutex_);
    return queries_;
}

bool TestDnsServer::WaitForQueries(std::size_t count) const
{
    std::unique_lock lock(mutex_);
    // The predicate also checks stopped_, so a waiter returns false instead of hanging once the
    // serving thread has ended.
    arrived_.wait(lock, [&] { return queries_.size() >= count || stopped_; });
    return queries_.size() >= count;
}

void TestDnsServer::Serve()
{
    for (;;) {
        pollfd entries[2] = {{socket_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // Any event on the pipe ends the loop, including the hang-up seen after its write end is
        // closed. A poll error ends it too.
        if (::poll(entries, 2, -1) < 0 || entries[1].revents != 0) {
            break;
        }
        if ((entries[0].revents & POLLIN) == 0) {
            continue;
        }
        // A 2048-byte buffer is used. recvfrom discards whatever part of a longer datagram does
        // not fit.
        DnsBytes query(2048);
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        const ssize_t received = ::recvfrom(socket_, query.data(), query.size(), 0,
                                            reinterpret_cast<sockaddr*>(&from), &fromLength);
        // A failed receive is skipped, and the loop goes back to polling.
        if (received < 0) {
            continue;
        }
        query.resize(static_cast<std::size_t>(received));
        {
            const std::lock_guard lock(mutex_);
            queries_.push_back(query);
        }
        // Waiters are notified after the lock is released, so they can take it at once.
        arrived_.notify_all();
        if (!responder_) {
            continue;
        }
        // The responder runs outside the lock. Its replies are sent in the order they are
        // returned.
        for (const DnsServerReply& reply : responder_(query)) {
            Reply(reply, &from, fromLength);
        }
    }
    // stopped_ is set under the lock so a waiter checking its predicate cannot miss the change.
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    arrived_.notify_all();
}

void TestDnsServer::Reply(const DnsServerReply& reply, const void* to, unsigned toLength) const
{
    const sockaddr* destination = static_cast<const sockaddr*>(to);
    if (reply.otherAddress.empty()) {
        ::sendto(socket_, reply.bytes.data(), reply.bytes.size(), 0, destination, toLength);
        return;
    }
    // A fresh socket on otherAddress with a kernel-chosen port sends the datagram and is closed at
    // once. The reply therefore arrives from a sender the client never queried.
    const int other = BoundSocket(LoopbackAddress(reply.otherAddress, 0));
    ::sendto(other, reply.bytes.data(), reply.bytes.size(), 0, destination, toLength);
    ::close(other);
}

DnsBytes DnsName(std::string_view dotted)
{
    DnsBytes bytes;
    std::size_t start = 0;
    while (start < dotted.size()) {
        // When no dot is left, find returns npos and min clamps it to the end. Tracing "a.bc"
        // gives 01 'a' 02 'b' 'c' 00.
        const std::size_t dot = std::min(dotted.find('.', start), dotted.size());
        bytes.push_back(static_cast<uint8_t>(dot - start));
        bytes.insert(bytes.end(), dotted.begin() + static_cast<std::ptrdiff_t>(start),
                     dotted.begin() + static_cast<std::ptrdiff_t>(dot));
        start = dot + 1;
    }
    // The terminating root label. An empty name yields only this single 0 byte.
    bytes.push_back(0);
    return bytes;
}

DnsBytes DnsPointer(uint16_t offset)
{
    // The top two bits set mark a compression pointer: offset 12 gives C0 0C.
    return {static_cast<uint8_t>(0xC0 | (offset >> 8)), static_cast<uint8_t>(offset & 0xFF)};
}

DnsBytes DnsReplyWithCount(const DnsBytes& query, const std::vector<DnsAnswer>& answers, uint16_t answerCount,
                           uint16_t flags)
{
    DnsBytes reply;
    // A query shorter than the 12-byte header gets an empty reply.
    if (query.size() < kDnsQuestionOffset) {
        return reply;
    }
    // The reply copies the identifier (bytes 0–1), writes the flags, then copies the question
    // count (bytes 4–5). The authority and additional counts are written as zero.
    reply.insert(reply.end(), query.begin(), query.begin() + 2);
    Append16(reply, flags);
    reply.insert(reply.end(), query.begin() + 4, query.begin() + 6);
    Append16(reply, answerCount);
    Append16(reply, 0);
    Append16(reply, 0);
    // Everything in the query after its header is copied unchanged as the reply's question
    // section.
    reply.insert(reply.end(), query.begin() + kDnsQuestionOffset, query.end());
    for (const DnsAnswer& answer : answers) {
        reply.insert(reply.end(), answer.name.begin(), answer.name.end());
        Append16(reply, answer.type);
        Append16(reply, 1);  // class IN
        // The 32-bit TTL is written as two 16-bit halves: 0, then 300.
        Append16(reply, 0);  // time to live, 300 s
        Append16(reply, 300);
        Append16(reply, static_cast<uint16_t>(answer.data.size()));
        reply.insert(reply.end(), answer.data.begin(), answer.data.end());
    }
    return reply;
}

DnsBytes DnsReply(const DnsBytes& query, const std::vector<DnsAnswer>& answers, uint16_t flags)
{
    return DnsReplyWithCount(query, answers, static_cast<uint16_t>(answers.size()), flags);
}

DnsBytes DnsCnameThenA(const DnsBytes& query, std::string_view alias, const DnsBytes& address, bool compressed)
{
    // A pointer to offset 12 makes the question's own name the owner of the CNAME record.
    const DnsBytes questionName = DnsPointer(kDnsQuestionOffset);
    // The alias data follows the reply header and question (as long as the
    // query), the CNAME's name and its 10 fixed bytes.
    const auto aliasOffset = static_cast<uint16_t>(query.size() + questionName.size() + 10);
    const DnsBytes aName = compressed ? DnsPointer(aliasOffset) : DnsName(alias);
    // Type 5 is CNAME and type 1 is A.
    return DnsReply(query, {{questionName, 5, DnsName(alias)}, {aName, 1, address}});
}
