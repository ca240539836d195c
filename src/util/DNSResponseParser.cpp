/*
 * Checks a reply datagram against a query and extracts its answers. ParseDNSResponse validates the
 * header, SkipQuestions steps over the question section, and ReadAnswer decodes each answer
 * record, collecting type A addresses in dotted form and CNAME targets; DecodeName resolves names
 * and their pointers. Header-level mismatches come back as kIgnored, so a waiting caller can keep
 * listening, while a fault inside the questions or answers comes back as kMalformed. Both carry a
 * DNSResponseReason, which DNSResponseReasonText turns into text.
 */
#include "util/DNSResponseParser.h"

#include <cstddef>

namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kQuestionFixedSize = 4;  // type, class
constexpr std::size_t kAnswerFixedSize = 10;   // type, class, time to live, data length
constexpr uint16_t kFlagsMask = 0xFB7F;
constexpr uint16_t kFlagsExpected = 0x8100;
// Any length byte of 64 or more is taken as a pointer, so labels are 1 to 63 bytes long.
constexpr uint8_t kPointerThreshold = 64;
// A pointer's offset is the low 14 bits of its two bytes, read big-endian.
constexpr uint16_t kPointerOffsetMask = 0x3FFF;
constexpr uint16_t kTypeA = 1;
constexpr uint16_t kTypeCname = 5;
constexpr uint16_t kAddressLength = 4;

// Reads without a bounds check; each caller checks HasBytes or the header size first.
uint16_t ReadBigEndian16(std::span<const uint8_t> bytes, std::size_t at)
{
    return static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

bool HasBytes(std::span<const uint8_t> bytes, std::size_t at, std::size_t count)
{
    // Written so that at + count is never computed and cannot wrap: with 10 bytes, at 8 and count
    // 2 passes, count 3 fails, and at 11 fails at once.
    return at <= bytes.size() && count <= bytes.size() - at;
}

// Decodes the name that starts at `pos`; on success stores it in `name` and
// moves `pos` past the name as it sits in the datagram (past the first
// pointer when there is one). Termination: a pointer always leads to a
// lower offset, and every label read grows the name, which is capped.
DNSResponseReason DecodeName(std::span<const uint8_t> bytes, std::size_t& pos, bool allowPointers,
                             std::string& name)
{
    name.clear();
    std::size_t cursor = pos;
    // Once jumped, after stays at the first pointer's end, so later pointers move only the cursor.
    // Example: label 3 www at offset 26, then a pointer at 30, leaves pos at 32 however long the
    // target name is.
    std::size_t after = 0;
    bool jumped = false;
    for (;;) {
        if (!HasBytes(bytes, cursor, 1)) {
            return DNSResponseReason::kNameOutOfBounds;
        }
        const uint8_t length = bytes[cursor];
        if (length == 0) {
            if (!jumped) {
                after = cursor + 1;
            }
            break;
        }
        if (length >= kPointerThreshold) {
            if (!allowPointers) {
                return DNSResponseReason::kPointerInQuestion;
            }
            if (!HasBytes(bytes, cursor, 2)) {
                return DNSResponseReason::kNameOutOfBounds;
            }
            const std::size_t target = ReadBigEndian16(bytes, cursor) & kPointerOffsetMask;
            // This rejects a pointer to itself or to any later offset.
            if (target >= cursor) {
                return DNSResponseReason::kPointerNotBackward;
            }
            if (!jumped) {
                after = cursor + 2;
                jumped = true;
            }
            cursor = target;
            continue;
        }
        if (!HasBytes(bytes, cursor + 1, length)) {
            return DNSResponseReason::kNameOutOfBounds;
        }
        const std::size_t separator = name.empty() ? 0 : 1;
        // The dots count toward the cap: the name "ab" plus a 3-byte label needs 2 + 1 + 3 = 6
        // characters.
        if (name.size() + separator + length > kDNSMaxNameLength) {
            return DNSResponseReason::kNameTooLong;
        }
        if (separator != 0) {
            name.push_back('.');
        }
        name.append(reinterpret_cast<const char*>(bytes.data() + cursor + 1), length);
        cursor += 1 + length;
    }
    pos = after;
    return DNSResponseReason::kNone;
}

DNSResponse Ignored(DNSResponseReason reason)
{
    DNSResponse response;
    response.status = DNSResponseStatus::kIgnored;
    response.reason = reason;
    return response;
}

DNSResponse Malformed(DNSResponseReason reason)
{
    DNSResponse response;
    response.status = DNSResponseStatus::kMalformed;
    response.reason = reason;
    return response;
}

std::string DottedAddress(std::span<const uint8_t> bytes, std::size_t at)
{
    std::string text;
    for (std::size_t i = 0; i < kAddressLength; ++i) {
        if (i != 0) {
            text.push_back('.');
        }
        text += std::to_string(bytes[at + i]);
    }
    return text;
}

DNSResponseReason SkipQuestions(std::span<const uint8_t> bytes, std::size_t& pos, uint16_t count)
{
    std::string name;
    for (uint16_t i = 0; i < count; ++i) {
        // Question names may not use pointers; they are decoded only to find where each ends, and
        // their type and class are skipped unread.
        const DNSResponseReason reason = DecodeName(bytes, pos, false, name);
        if (reason != DNSResponseReason::kNone) {
            return reason;
        }
        if (!HasBytes(bytes, pos, kQuestionFixedSize)) {
            return DNSResponseReason::kRecordOutOfBounds;
        }
        pos += kQuestionFixedSize;
    }
    return DNSResponseReason::kNone;
}

DNSResponseReason ReadAnswer(std::span<const uint8_t> bytes, std::size_t& pos, DNSResponse& response)
{
    std::string name;
    DNSResponseReason reason = DecodeName(bytes, pos, true, name);
    if (reason != DNSResponseReason::kNone) {
        return reason;
    }
    if (!HasBytes(bytes, pos, kAnswerFixedSize)) {
        return DNSResponseReason::kRecordOutOfBounds;
    }
    const uint16_t type = ReadBigEndian16(bytes, pos);
    // The data length sits at offset 8, after type, class and the 4-byte time to live; class and
    // time to live are not checked.
    const uint16_t dataLength = ReadBigEndian16(bytes, pos + 8);
    pos += kAnswerFixedSize;
    if (!HasBytes(bytes, pos, dataLength)) {
        return DNSResponseReason::kRecordOutOfBounds;
    }
    if (type == kTypeA) {
        if (dataLength != kAddressLength) {
            return DNSResponseReason::kAddressLengthNot4;
        }
        response.addresses.push_back(DottedAddress(bytes, pos));
    } else if (type == kTypeCname) {
        std::size_t dataPos = pos;
        // Decoded from a copy of pos and against the whole datagram, so its pointers may lead
        // outside this record's data.
        reason = DecodeName(bytes, dataPos, true, name);
        if (reason != DNSResponseReason::kNone) {
            return reason;
        }
        response.aliases.push_back(name);
    }
    // pos advances by dataLength for every type, so records of other types are stepped over.
    pos += dataLength;
    return DNSResponseReason::kNone;
}

}  // namespace

DNSResponse ParseDNSResponse(std::span<const uint8_t> datagram, uint16_t id)
{
    if (datagram.size() < kHeaderSize) {
        return Ignored(DNSResponseReason::kHeaderTooShort);
    }
    // Read low byte first, the order BuildDNSQueryMessage writes it in, so it equals the id passed
    // in.
    const uint16_t receivedId = static_cast<uint16_t>(datagram[0] | (datagram[1] << 8));
    if (receivedId != id) {
        return Ignored(DNSResponseReason::kWrongIdentifier);
    }
    // Bits outside kFlagsMask are ignored; the rest must equal kFlagsExpected exactly, or the
    // reply is ignored.
    if ((ReadBigEndian16(datagram, 2) & kFlagsMask) != kFlagsExpected) {
        return Ignored(DNSResponseReason::kUnacceptedFlags);
    }
    const uint16_t questionCount = ReadBigEndian16(datagram, 4);
    const uint16_t answerCount = ReadBigEndian16(datagram, 6);
    // A reply with no answers is ignored before its body is read, so a faulty body there is never
    // reported as malformed.
    if (answerCount == 0) {
        return Ignored(DNSResponseReason::kNoAnswers);
    }
    std::size_t pos = kHeaderSize;
    DNSResponseReason reason = SkipQuestions(datagram, pos, questionCount);
    if (reason != DNSResponseReason::kNone) {
        return Malformed(reason);
    }
    DNSResponse response;
    // Answers are read in order; the first failure returns a fresh response, discarding the
    // addresses already collected, and bytes after the last answer are not read.
    for (uint16_t i = 0; i < answerCount; ++i) {
        reason = ReadAnswer(datagram, pos, response);
        if (reason != DNSResponseReason::kNone) {
            return Malformed(reason);
        }
    }
    response.status = DNSResponseStatus::kAnswer;
    response.reason = DNSResponseReason::kNone;
    return response;
}

const char* DNSResponseReasonText(DNSResponseReason reason)
{
    switch (reason) {
    case DNSResponseReason::kNone:
        return "none";
    case DNSResponseReason::kHeaderTooShort:
        return "header too short";
    case DNSResponseReason::kWrongIdentifier:
        return "wrong identifier";
    case DNSResponseReason::kUnacceptedFlags:
        return "unaccepted flags";
    case DNSResponseReason::kNoAnswers:
        return "no answers";
    case DNSResponseReason::kNameOutOfBounds:
        return "name out of bounds";
    case DNSResponseReason::kPointerNotBackward:
        return "pointer not backward";
    case DNSResponseReason::kPointerInQuestion:
        return "pointer in question";
    case DNSResponseReason::kNameTooLong:
        return "name too long";
    case DNSResponseReason::kRecordOutOfBounds:
        return "record out of bounds";
    case DNSResponseReason::kAddressLengthNot4:
        return "address length not 4";
    }
    // Reached only for a value that matches no case, such as one cast from an out-of-range
    // integer.
    return "unknown";
}
