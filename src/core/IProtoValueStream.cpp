/*
 * Decodes the binary ProtoValue format from the inherited buffer. A record is a one-byte type
 * followed by a payload. ReadRecord dispatches on the type and recurses through ReadArray and
 * ReadMap, counting nesting against kMaxNesting. The readers return bytes consumed, 0 at the end
 * of input, or -1 for malformed input; a rejected record is rewound to its start.
 */
#include "core/IProtoValueStream.h"

#include "core/ProtoValueUtf16.h"

#include <bit>

namespace {

constexpr int kMaxVarintBytes = 10;

}  // namespace

// Takes 7 bits per byte, low group first, and a clear high bit ends the number. Bytes 0x96 0x01
// give 0x16 | 1<<7 = 150 and return 2. Running out of input or reaching an eleventh byte returns
// -1 without moving the position.
int IProtoValueStream::ReadVarint(std::uint64_t& value)
{
    if (position_ == size_) {
        return 0;
    }
    std::uint64_t result = 0;
    for (int i = 0; i < kMaxVarintBytes; ++i) {
        if (static_cast<std::size_t>(i) == Remaining()) {
            return -1;
        }
        const unsigned char byte = data_[position_ + i];
        result |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) {
            position_ += i + 1;
            value = result;
            return i + 1;
        }
    }
    return -1;
}

// A varint length followed by that many bytes. The returned pointer aims into the buffer itself,
// not a copy. A length longer than the remaining input rewinds to the start.
std::int64_t IProtoValueStream::ReadSpan(const unsigned char*& bytes, std::uint64_t& length)
{
    const std::size_t start = position_;
    std::uint64_t n = 0;
    const int head = ReadVarint(n);
    if (head <= 0) {
        return head;
    }
    if (n > Remaining()) {
        position_ = start;
        return -1;
    }
    bytes = data_ + position_;
    length = n;
    position_ += n;
    return head + static_cast<std::int64_t>(n);
}

std::int64_t IProtoValueStream::ReadBytes(std::string* destination, std::uint64_t& length)
{
    const std::size_t start = position_;
    const unsigned char* bytes = nullptr;
    std::uint64_t n = 0;
    const std::int64_t consumed = ReadSpan(bytes, n);
    if (consumed <= 0) {
        return consumed;
    }
    length = n;
    // With no destination it only reports the length, rewinds, and returns 0.
    if (!destination) {
        position_ = start;
        return 0;
    }
    destination->assign(reinterpret_cast<const char*>(bytes), n);
    return consumed;
}

std::int64_t IProtoValueStream::ReadValue(ProtoValue& target)
{
    return ReadRecord(target, 0);
}

// Type codes: 0 empty, 1 varint integer, 2 eight-byte double, 3 byte string, 4 UTF-16LE string, 5
// array, 6 map. Unknown types leave payload at -1.
std::int64_t IProtoValueStream::ReadRecord(ProtoValue& target, int nesting)
{
    const std::size_t start = position_;
    unsigned char type = 0;
    const int head = Read(&type, 1);
    if (head <= 0) {
        return head;
    }
    ProtoValue value;
    std::int64_t payload = -1;
    switch (type) {
    case 0:
        payload = 0;
        break;
    case 1: {
        std::uint64_t number = 0;
        payload = ReadVarint(number);
        // Reinterpreted as signed, so a varint of 0xFFFFFFFFFFFFFFFF yields -1.
        value = ProtoValue(static_cast<std::int64_t>(number));
        break;
    }
    case 2: {
        unsigned char bytes[8] = {};
        payload = Read(bytes, sizeof bytes);
        if (payload > 0) {
            std::uint64_t bits = 0;
            // Little-endian: bytes[7] ends up in the top eight bits.
            for (int i = 7; i >= 0; --i) {
                bits = (bits << 8) | bytes[i];
            }
            value = ProtoValue(std::bit_cast<double>(bits));
        }
        break;
    }
    case 3: {
        const unsigned char* bytes = nullptr;
        std::uint64_t n = 0;
        payload = ReadSpan(bytes, n);
        if (payload > 0) {
            value = ProtoValue(reinterpret_cast<const char*>(bytes), n);
        }
        break;
    }
    case 4: {
        const unsigned char* bytes = nullptr;
        std::uint64_t n = 0;
        payload = ReadSpan(bytes, n);
        if (payload > 0) {
            // The payload is read as n / 2 UTF-16 units, so an odd trailing byte is ignored.
            value = ProtoValue(ProtoValueUtf16::DecodeLittleEndian(bytes, n / 2, false));
        }
        break;
    }
    case 5:
        payload = ReadArray(value, nesting);
        break;
    case 6:
        payload = ReadMap(value, nesting);
        break;
    default:
        break;
    }
    // Only type 0 may have an empty payload. Any other type at the end of input counts as
    // truncated, and nested reads that already advanced are rewound here too.
    if (payload < 0 || (payload == 0 && type != 0)) {
        position_ = start;
        return -1;
    }
    // target changes only on success.
    target = std::move(value);
    return head + payload;
}

std::int64_t IProtoValueStream::ReadArray(ProtoValue& target, int nesting)
{
    if (nesting >= kMaxNesting) {
        return -1;
    }
    std::uint64_t count = 0;
    // Here the end of input after the type byte is an error, not a clean end.
    const int head = ReadVarint(count);
    if (head <= 0) {
        return -1;
    }
    std::int64_t consumed = head;
    for (std::uint64_t i = 0; i < count; ++i) {
        ProtoValue element;
        const std::int64_t n = ReadRecord(element, nesting + 1);
        if (n < 0) {
            return -1;
        }
        // Running out of input stops early and keeps the elements read so far, so a count larger
        // than the data yields a shorter array.
        if (n == 0) {
            break;
        }
        consumed += n;
        target.Append(std::move(element));
    }
    return consumed;
}

std::int64_t IProtoValueStream::ReadMap(ProtoValue& target, int nesting)
{
    if (nesting >= kMaxNesting) {
        return -1;
    }
    std::uint64_t count = 0;
    const int head = ReadVarint(count);
    if (head <= 0) {
        return -1;
    }
    std::int64_t consumed = head;
    for (std::uint64_t i = 0; i < count; ++i) {
        const unsigned char* keyBytes = nullptr;
        std::uint64_t keyLength = 0;
        const std::int64_t keyRead = ReadSpan(keyBytes, keyLength);
        if (keyRead < 0) {
            return -1;
        }
        // As with arrays, the end of input between entries ends the map with the entries read so
        // far.
        if (keyRead == 0) {
            break;
        }
        consumed += keyRead;
        ProtoValue element;
        const std::int64_t n = ReadRecord(element, nesting + 1);
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        consumed += n;
        // The key is decoded from UTF-16LE. A repeated key overwrites the earlier entry through
        // operator[].
        target[ProtoValueUtf16::DecodeLittleEndian(keyBytes, keyLength / 2, true)] = std::move(element);
    }
    return consumed;
}
