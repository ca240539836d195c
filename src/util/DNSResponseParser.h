#pragma once
// DNSResponseParser: decodes one DNS response datagram (RFC 1035) that
// answers a type A query sent by the DNS query client.
//
// Contract
// - ParseDNSResponse(datagram, id) is a pure function of its arguments; any
//   thread. The datagram is outside input: every byte is bounds-checked
//   before it is read, and a failure never reads past the span.
// - The result's status says what the client does with the datagram:
//   kAnswer     accepted; addresses and aliases hold its records.
//   kIgnored    not an answer to this query (short header, another
//               identifier, flags other than an error-free recursive
//               response, or no answer); the client keeps waiting.
//   kMalformed  an answer to this query that fails to decode; the client
//               gives up at once.
//   `reason` tells which check decided (kNone for kAnswer). Reason values
//   are never renumbered.
// - Identifier: the first two bytes, least significant byte first, equal
//   `id`. Flags (big-endian) masked with 0xFB7F equal 0x8100: a response to
//   a standard query, not truncated, recursion desired, no reserved bits,
//   response code 0; the authoritative-answer and recursion-available bits
//   are not looked at.
// - Questions are skipped (a name, then type and class). Answers: type 1
//   (A) must carry exactly 4 data bytes and gives a dotted address
//   ("%d.%d.%d.%d"); type 5 (CNAME) data is a name that gives an alias;
//   other types are skipped by their data length. An answer count larger
//   than the records present is malformed.
// - Names: a length byte of 0 ends the name; 1..63 is a label of that many
//   bytes; 64 or more starts a two-byte compression pointer (big-endian,
//   masked with 0x3FFF) to an offset from the start of the datagram, which
//   must be lower than the pointer's own offset. Labels are joined with
//   "."; a name longer than 127 characters is malformed (it is not cut).
//   A question name may not contain a pointer. An empty name decodes to an
//   empty text.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class DNSResponseStatus : uint8_t {
    kAnswer = 0,
    kIgnored = 1,
    kMalformed = 2,
};

enum class DNSResponseReason : uint8_t {
    kNone = 0,
    // Ignored datagrams.
    kHeaderTooShort = 1,
    kWrongIdentifier = 2,
    kUnacceptedFlags = 3,
    kNoAnswers = 4,
    // Malformed responses.
    kNameOutOfBounds = 5,
    kPointerNotBackward = 6,
    kPointerInQuestion = 7,
    kNameTooLong = 8,
    kRecordOutOfBounds = 9,
    kAddressLengthNot4 = 10,
};

struct DNSResponse {
    DNSResponseStatus status = DNSResponseStatus::kIgnored;
    DNSResponseReason reason = DNSResponseReason::kHeaderTooShort;
    std::vector<std::string> addresses;  // dotted IPv4, in answer order
    std::vector<std::string> aliases;    // CNAME targets, in answer order
};

// The longest decoded name, in characters.
constexpr std::size_t kDNSMaxNameLength = 127;

DNSResponse ParseDNSResponse(std::span<const uint8_t> datagram, uint16_t id);

// Text of a reason for log lines and test messages ("name out of bounds").
const char* DNSResponseReasonText(DNSResponseReason reason);
