/*
 * Runs the response parser over a table of datagrams built as replies to one query for "a.b.c".
 * For each one it checks the status and the reason, and for answers the decoded addresses and
 * aliases. kAnswer carries decoded records. kIgnored marks datagrams that are not a usable reply
 * to this query. kMalformed marks replies whose names or records run out of bounds or break the
 * compression rules. Helpers build A and CNAME records, splice a different question name into a
 * reply and patch single bytes.
 */
#include "util/DNSResponseParser.h"

#include "support/TestDnsServer.h"
#include "util/DNSQuery.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kId = 0x1234;

DnsBytes Query()
{
    return *BuildDNSQueryMessage("a.b.c", kId);
}

// The offset of the first answer in a reply to Query().
uint16_t FirstAnswerOffset()
{
    // The answer section begins right after the question, so the query's length is that offset.
    return static_cast<uint16_t>(Query().size());
}

// A type 1 record; the address defaults to 10.0.0.1.
DnsAnswer A(DnsBytes name, DnsBytes address = {10, 0, 0, 1})
{
    return {std::move(name), 1, std::move(address)};
}

DnsAnswer Cname(DnsBytes data)
{
    // A type 5 record named by a pointer to the question name, with `data` as its alias name.
    return {DnsPointer(kDnsQuestionOffset), 5, std::move(data)};
}

DnsBytes Concat(DnsBytes first, const DnsBytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A reply whose question name is `questionName`, then type A, class IN.
DnsBytes ReplyWithQuestion(const DnsBytes& questionName, const std::vector<DnsAnswer>& answers)
{
    const DnsBytes full = Query();
    // Keeps only the header bytes of the query so that a different question name can follow.
    const DnsBytes header(full.begin(), full.begin() + kDnsQuestionOffset);
    return DnsReply(Concat(Concat(header, questionName), {0, 1, 0, 1}), answers);
}

DnsBytes WithByte(DnsBytes bytes, std::size_t at, uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

using Status = DNSResponseStatus;
using Reason = DNSResponseReason;

TEST(DNSResponseParser, DecodesOrRejectsAsTheTableSays)
{
    const DnsBytes q = Query();
    // answerAt is where the first answer record starts; a pointer at or after its own position is
    // not backward.
    const uint16_t answerAt = FirstAnswerOffset();
    const DnsBytes plainA = DnsReply(q, {A(DnsPointer(kDnsQuestionOffset))});
    const std::string label63(63, 'x');
    const std::string label62(62, 'y');
    const std::string longest = label63 + "." + label63;        // 127 characters
    const std::string tooLong = label63 + "." + label62 + ".z";  // 128 characters
    // A name "abc" followed by a pointer back to it: every turn adds a label.
    const DnsBytes loopName = {3, 'a', 'b', 'c', 0xC0, static_cast<uint8_t>(answerAt + 12)};

    // In loopName the CNAME data starts 12 bytes into its answer: a 2-byte name pointer, then
    // type, class, TTL and data length. Each turn adds 4 characters ("abc", "abc.abc", ...), so
    // after 32 turns the name passes 127 and parsing stops with kNameTooLong.
    struct Case {
        const char* what;
        DnsBytes datagram;
        Status status;
        Reason reason;
        std::vector<std::string> addresses;
        std::vector<std::string> aliases;
    } cases[] = {
        {"plain A", plainA, Status::kAnswer, Reason::kNone, {"10.0.0.1"}, {}},
        {"A with the name spelled out", DnsReply(q, {A(DnsName("a.b.c"), {192, 168, 255, 0})}), Status::kAnswer,
         Reason::kNone, {"192.168.255.0"}, {}},
        {"CNAME then compressed A", DnsCnameThenA(q, "alias.example", {1, 2, 3, 4}, true), Status::kAnswer,
         Reason::kNone, {"1.2.3.4"}, {"alias.example"}},
        {"CNAME then plain A", DnsCnameThenA(q, "alias.example", {1, 2, 3, 4}, false), Status::kAnswer,
         Reason::kNone, {"1.2.3.4"}, {"alias.example"}},
        {"other types skipped by length",
         DnsReply(q, {{DnsPointer(12), 28, DnsBytes(16, 0xAB)}, {DnsPointer(12), 16, {}}, A(DnsPointer(12))}),
         Status::kAnswer, Reason::kNone, {"10.0.0.1"}, {}},
        {"two addresses in order", DnsReply(q, {A(DnsPointer(12), {1, 1, 1, 1}), A(DnsPointer(12), {2, 2, 2, 2})}),
         Status::kAnswer, Reason::kNone, {"1.1.1.1", "2.2.2.2"}, {}},
        {"authoritative and recursion available", DnsReply(q, {A(DnsPointer(12))}, 0x8580), Status::kAnswer,
         Reason::kNone, {"10.0.0.1"}, {}},
        {"empty alias", DnsReply(q, {Cname({0})}), Status::kAnswer, Reason::kNone, {}, {""}},
        {"63-byte label", DnsReply(q, {Cname(DnsName(label63))}), Status::kAnswer, Reason::kNone, {}, {label63}},
        {"127-character name", DnsReply(q, {Cname(DnsName(longest))}), Status::kAnswer, Reason::kNone, {}, {longest}},
        {"pointer chain", DnsReply(q, {Cname(DnsPointer(12)), A(DnsPointer(static_cast<uint16_t>(answerAt + 12)))}),
         Status::kAnswer, Reason::kNone, {"10.0.0.1"}, {"a.b.c"}},

        {"empty datagram", {}, Status::kIgnored, Reason::kHeaderTooShort, {}, {}},
        {"11 bytes", DnsBytes(plainA.begin(), plainA.begin() + 11), Status::kIgnored, Reason::kHeaderTooShort, {}, {}},
        {"identifier bytes swapped", WithByte(WithByte(plainA, 0, 0x12), 1, 0x34), Status::kIgnored,
         Reason::kWrongIdentifier, {}, {}},
        {"name error", DnsReply(q, {A(DnsPointer(12))}, 0x8183), Status::kIgnored, Reason::kUnacceptedFlags, {}, {}},
        {"truncated", DnsReply(q, {A(DnsPointer(12))}, 0x8380), Status::kIgnored, Reason::kUnacceptedFlags, {}, {}},
        {"a query, not a response", DnsReply(q, {A(DnsPointer(12))}, 0x0100), Status::kIgnored,
         Reason::kUnacceptedFlags, {}, {}},
        {"recursion not desired", DnsReply(q, {A(DnsPointer(12))}, 0x8080), Status::kIgnored, Reason::kUnacceptedFlags,
         {}, {}},
        {"reserved bit", DnsReply(q, {A(DnsPointer(12))}, 0x81C0), Status::kIgnored, Reason::kUnacceptedFlags, {}, {}},
        {"inverse query opcode", DnsReply(q, {A(DnsPointer(12))}, 0x8900), Status::kIgnored, Reason::kUnacceptedFlags,
         {}, {}},
        {"no answers", DnsReply(q, {}), Status::kIgnored, Reason::kNoAnswers, {}, {}},

        {"pointer to itself", DnsReply(q, {A(DnsPointer(answerAt))}), Status::kMalformed, Reason::kPointerNotBackward,
         {}, {}},
        {"forward pointer", DnsReply(q, {A(DnsPointer(static_cast<uint16_t>(answerAt + 2)))}), Status::kMalformed,
         Reason::kPointerNotBackward, {}, {}},
        {"pointer past the end", DnsReply(q, {Cname(DnsPointer(0x3FFF))}), Status::kMalformed,
         Reason::kPointerNotBackward, {}, {}},
        {"pointer cut by the end", Concat(DnsReplyWithCount(q, {}, 1), {0xC0}), Status::kMalformed,
         Reason::kNameOutOfBounds, {}, {}},
        {"label and pointer loop", DnsReply(q, {Cname(loopName)}), Status::kMalformed, Reason::kNameTooLong, {}, {}},
        {"64-byte label", DnsReply(q, {Cname(DnsName(std::string(64, 'a')))}), Status::kMalformed,
         Reason::kPointerNotBackward, {}, {}},
        {"128-character name", DnsReply(q, {Cname(DnsName(tooLong))}), Status::kMalformed, Reason::kNameTooLong, {},
         {}},
        {"label past the end", Concat(DnsReplyWithCount(q, {}, 1), {5, 'a', 'b'}), Status::kMalformed,
         Reason::kNameOutOfBounds, {}, {}},
        {"pointer in the question", ReplyWithQuestion(DnsPointer(0), {A(DnsPointer(12))}), Status::kMalformed,
         Reason::kPointerInQuestion, {}, {}},
        {"question name without its end", DnsReplyWithCount(DnsBytes(q.begin(), q.end() - 5), {}, 1),
         Status::kMalformed, Reason::kNameOutOfBounds, {}, {}},
        {"question without type and class", DnsReplyWithCount(DnsBytes(q.begin(), q.end() - 1), {}, 1),
         Status::kMalformed, Reason::kRecordOutOfBounds, {}, {}},
        {"A with 5 data bytes", DnsReply(q, {A(DnsPointer(12), {1, 2, 3, 4, 5})}), Status::kMalformed,
         Reason::kAddressLengthNot4, {}, {}},
        {"A with 3 data bytes", DnsReply(q, {A(DnsPointer(12), {1, 2, 3})}), Status::kMalformed,
         Reason::kAddressLengthNot4, {}, {}},
        {"answer count beyond the records", DnsReplyWithCount(q, {A(DnsPointer(12))}, 2), Status::kMalformed,
         Reason::kNameOutOfBounds, {}, {}},
        {"fixed fields cut", DnsBytes(plainA.begin(), plainA.end() - 5), Status::kMalformed,
         Reason::kRecordOutOfBounds, {}, {}},
        {"data cut", DnsBytes(plainA.begin(), plainA.end() - 1), Status::kMalformed, Reason::kRecordOutOfBounds, {},
         {}},
    };
    // Traced rows. "pointer chain" reads an A name that points at the CNAME's data, which is
    // itself a pointer to the question. "question name without its end" drops the last 5 bytes
    // (type, class and the name's end byte), giving kNameOutOfBounds. Dropping only 1 byte leaves
    // the name whole but type and class short, giving kRecordOutOfBounds. "fixed fields cut"
    // removes the 4 address bytes and one byte of the data length.
    for (const Case& c : cases) {
        // The parser is given the expected identifier kId and compares it with the identifier
        // bytes of the reply.
        const DNSResponse response = ParseDNSResponse(c.datagram, kId);
        EXPECT_EQ(response.status, c.status) << c.what;
        // DNSResponseReasonText turns the reason into text for the failure message.
        EXPECT_EQ(response.reason, c.reason)
            << c.what << ": " << DNSResponseReasonText(response.reason);
        // Decoded lists are compared only for kAnswer rows; the other rows list nothing.
        if (c.status == Status::kAnswer) {
            EXPECT_EQ(response.addresses, c.addresses) << c.what;
            EXPECT_EQ(response.aliases, c.aliases) << c.what;
        }
    }
}

}  // namespace
