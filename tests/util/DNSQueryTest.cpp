/*
 * Exercises DNS lookups against a local test server: building the query datagram, sending it with
 * the process identifier, and how the client treats each reply. Each server callback returns the
 * datagrams to send for one query, in order, so a test can put a decoy or a malformed reply ahead
 * of a good one. Replies that are not the answer are skipped and the wait goes on, while a
 * malformed answer ends the query at once. An elapsed value of 1501 marks a wait that ran out. The
 * fixture initialises a context before each test and cleans it up after.
 */
#include "util/DNSQuery.h"

#include "support/TestDnsServer.h"

#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const DnsBytes kAddress = {10, 0, 0, 1};
const DnsBytes kDecoyAddress = {6, 6, 6, 6};

DnsServerReply FromServer(DnsBytes bytes)
{
    return {std::move(bytes), ""};
}

// Builds a reply with one A record whose name is a pointer to the question name.
DnsBytes PlainA(const DnsBytes& query, const DnsBytes& address)
{
    return DnsReply(query, {{DnsPointer(kDnsQuestionOffset), 1, address}});
}

class DNSQueryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(DNSInit(context_)); }
    void TearDown() override { DNSCleanup(context_); }

    // Points the context at `server` and asks it about "host.example".
    bool Ask(const TestDnsServer& server)
    {
        context_.serverPort = server.Port();
        return DNSQuery("host.example", elapsed_, &addresses_, context_, server.Address(), &aliases_);
    }

    DNSQueryContext context_;
    uint32_t elapsed_ = 0;
    // Both outputs start as {"old"} so each test can tell whether DNSQuery wrote them.
    std::vector<std::string> addresses_ = {"old"};
    std::vector<std::string> aliases_ = {"old"};
};

TEST(DNSQueryMessage, EncodesTheNonEmptyPartsAsLabels)
{
    const DnsBytes abc = {0x34, 0x12, 0x01, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0,
                          0x01, 'a',  0x01, 'b',  0x01, 'c',  0x00, 0x00, 0x01, 0x00, 0x01};
    // Empty parts from leading, trailing or repeated dots are dropped, so all four names encode as
    // the same three labels.
    for (const char* host : {"a.b.c", "a..b.c", ".a.b.c.", "a.b...c"}) {
        EXPECT_EQ(BuildDNSQueryMessage(host, 0x1234), abc) << host;
    }
    // 12 header bytes, n = 6 label bytes plus the end of the name, 4 bytes of type and class.
    EXPECT_EQ(abc.size(), 17U + 6U);
}

TEST(DNSQueryMessage, RefusesWhatDoesNotFit)
{
    const std::string label63(63, 'x');
    // The label bytes are three of 1+63 plus 1+61, which is 254. With the header, the end byte,
    // type and class that makes 12+254+1+4 = 271 bytes, the whole buffer. One more y needs 255
    // bytes and is refused, as is any label over 63.
    const std::string fits = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'y');  // n = 254
    const std::optional<DnsBytes> longest = BuildDNSQueryMessage(fits, 1);
    ASSERT_TRUE(longest.has_value());
    EXPECT_EQ(longest->size(), kDNSQueryBufferSize);
    EXPECT_FALSE(BuildDNSQueryMessage(fits + "y", 1).has_value());
    EXPECT_FALSE(BuildDNSQueryMessage(std::string(64, 'x') + ".com", 1).has_value());
}

TEST_F(DNSQueryTest, SendsTheQueryWithTheProcessIdentifier)
{
    TestDnsServer server([](const DnsBytes& query) {
        return std::vector<DnsServerReply>{FromServer(PlainA(query, kAddress))};
    });
    ASSERT_TRUE(Ask(server));
    // The identifier is the low 16 bits of the process id, and the context keeps it.
    const auto id = static_cast<uint16_t>(::getpid() & 0xFFFF);
    EXPECT_EQ(context_.id, id);
    ASSERT_EQ(server.Queries().size(), 1U);
    EXPECT_EQ(server.Queries()[0], BuildDNSQueryMessage("host.example", id));
    EXPECT_EQ(addresses_, std::vector<std::string>{"10.0.0.1"});
    // A successful query clears aliases even when the answer has none.
    EXPECT_TRUE(aliases_.empty());
    // A value of at most 1500 shows the answer came before the wait ran out.
    EXPECT_LE(elapsed_, 1500U);
}

TEST_F(DNSQueryTest, CnameWithCompressedAddressRecord)
{
    TestDnsServer server([](const DnsBytes& query) {
        return std::vector<DnsServerReply>{FromServer(DnsCnameThenA(query, "edge.cdn.example", {1, 2, 3, 4}, true))};
    });
    ASSERT_TRUE(Ask(server));
    EXPECT_EQ(addresses_, std::vector<std::string>{"1.2.3.4"});
    EXPECT_EQ(aliases_, std::vector<std::string>{"edge.cdn.example"});
}

TEST_F(DNSQueryTest, IgnoresDatagramsThatAreNotTheAnswerAndKeepsWaiting)
{
    // Each decoy goes out before the real answer; accepting it would show 6.6.6.6.
    struct Case {
        const char* what;
        std::function<DnsServerReply(const DnsBytes&)> decoy;
    } cases[] = {
        {"another address", [](const DnsBytes& q) { return DnsServerReply{PlainA(q, kDecoyAddress), "127.0.0.2"}; }},
        {"another port", [](const DnsBytes& q) { return DnsServerReply{PlainA(q, kDecoyAddress), "127.0.0.1"}; }},
        {"another identifier",
         [](const DnsBytes& q) {
             DnsBytes reply = PlainA(q, kDecoyAddress);
             // Flips the low identifier byte so it no longer matches the query.
             reply[0] ^= 0xFF;
             return FromServer(reply);
         }},
        {"name error",
         [](const DnsBytes& q) {
             return FromServer(DnsReply(q, {{DnsPointer(12), 1, kDecoyAddress}}, 0x8183));
         }},
        {"truncated",
         [](const DnsBytes& q) {
             return FromServer(DnsReply(q, {{DnsPointer(12), 1, kDecoyAddress}}, 0x8380));
         }},
        {"no answer", [](const DnsBytes& q) { return FromServer(DnsReply(q, {})); }},
        {"short header", [](const DnsBytes& q) { return FromServer(DnsBytes(q.begin(), q.begin() + 4)); }},
        {"empty datagram", [](const DnsBytes&) { return FromServer({}); }},
        {"longer than 1024 bytes",
         [](const DnsBytes& q) {
             // Pads the reply past 1024 bytes with a record of an unused type.
             const DnsAnswer filler{DnsPointer(12), 99, DnsBytes(1100, 0)};
             return FromServer(DnsReply(q, {{DnsPointer(12), 1, kDecoyAddress}, filler}));
         }},
    };
    for (const Case& c : cases) {
        TestDnsServer server([&c](const DnsBytes& query) {
            return std::vector<DnsServerReply>{c.decoy(query), FromServer(PlainA(query, kAddress))};
        });
        EXPECT_TRUE(Ask(server)) << c.what;
        EXPECT_EQ(addresses_, std::vector<std::string>{"10.0.0.1"}) << c.what;
    }
}

TEST_F(DNSQueryTest, MalformedAnswerFailsAtOnce)
{
    // A good answer follows the malformed one; a client that kept waiting would take it.
    TestDnsServer server([](const DnsBytes& query) {
        // Offset query.size() is the start of the answer itself, a pointer that does not go
        // backward.
        const auto self = static_cast<uint16_t>(query.size());
        return std::vector<DnsServerReply>{FromServer(DnsReply(query, {{DnsPointer(self), 1, kAddress}})),
                                           FromServer(PlainA(query, kAddress))};
    });
    EXPECT_FALSE(Ask(server));
    EXPECT_EQ(addresses_, std::vector<std::string>{"old"});
    // Not 1501, so the query ended on the malformed reply rather than by timing out.
    EXPECT_NE(elapsed_, 1501U);
}

TEST_F(DNSQueryTest, ErrorAnswerOnlyTimesOutWithElapsed1501)
{
    TestDnsServer server([](const DnsBytes& query) {
        return std::vector<DnsServerReply>{FromServer(DnsReply(query, {{DnsPointer(12), 1, kAddress}}, 0x8183))};
    });
    EXPECT_FALSE(Ask(server));
    // An error-flag reply is only ignored, so the client waits the full time. Aliases are cleared,
    // while addresses keep their old value.
    EXPECT_EQ(elapsed_, 1501U);
    EXPECT_EQ(addresses_, std::vector<std::string>{"old"});
    EXPECT_TRUE(aliases_.empty());
}

TEST_F(DNSQueryTest, StopPredicateEndsTheWait)
{
    // A null callback never replies, so only the stop predicate can end the wait early.
    TestDnsServer server(nullptr);
    int asked = 0;
    context_.stopRequested = [&] {
        ++asked;
        // Asks to stop once the server has seen the query, which shows the predicate is checked
        // during the wait and not only before sending.
        return !server.Queries().empty();
    };
    EXPECT_FALSE(Ask(server));
    EXPECT_GE(asked, 1);
    EXPECT_NE(elapsed_, 1501U);
    EXPECT_EQ(addresses_, std::vector<std::string>{"old"});
}

TEST_F(DNSQueryTest, RefusesWithoutSending)
{
    TestDnsServer server([](const DnsBytes& query) {
        return std::vector<DnsServerReply>{FromServer(PlainA(query, kAddress))};
    });
    context_.serverPort = server.Port();
    // An empty name and a 64-byte label are refused before anything is sent, and the outputs are
    // left untouched.
    EXPECT_FALSE(DNSQuery("", elapsed_, &addresses_, context_, server.Address(), &aliases_));
    EXPECT_FALSE(DNSQuery(std::string(64, 'x'), elapsed_, &addresses_, context_, server.Address(), &aliases_));
    // After cleanup the context is no longer ready and queries on it fail.
    DNSCleanup(context_);
    EXPECT_FALSE(context_.ready);
    EXPECT_FALSE(DNSQuery("host.example", elapsed_, &addresses_, context_, server.Address(), &aliases_));
    EXPECT_EQ(aliases_, std::vector<std::string>{"old"});
    // Only the query of a context made ready again reaches the server.
    ASSERT_TRUE(DNSInit(context_));
    context_.serverPort = server.Port();
    ASSERT_TRUE(DNSQuery("last.example", elapsed_, &addresses_, context_, server.Address(), &aliases_));
    // Exactly one query arrived, so none of the refused calls reached the server.
    ASSERT_EQ(server.Queries().size(), 1U);
    EXPECT_EQ(server.Queries()[0], BuildDNSQueryMessage("last.example", context_.id));
}

}  // namespace
