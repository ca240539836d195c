/*
 * Encodes ProtoValue trees into the inherited growing buffer. WriteValue starts WriteRecord at
 * depth 0; it writes a type byte and a payload, then recurses into array elements and map entries.
 * Each helper reserves room before writing at End and returns the bytes it added, so a record's
 * total is their sum.
 */
#include "core/OProtoValueStream.h"

#include "core/ProtoValueUtf16.h"

#include <bit>
#include <cstring>

int OProtoValueStream::WriteVarint(std::uint64_t value)
{
    // Reserve always leaves 10 spare bytes after End, which is exactly the longest varint, so the
    // loop needs no bound check.
    Reserve(0);
    unsigned char* out = End();
    int n = 0;
    // Emits the low seven bits first and sets the high bit on every byte but the last; 300 gives
    // 0xAC then 0x02.
    while (value >= 0x80) {
        out[n++] = static_cast<unsigned char>(value | 0x80);
        value >>= 7;
    }
    out[n++] = static_cast<unsigned char>(value);
    Advance(static_cast<std::size_t>(n));
    return n;
}

std::int64_t OProtoValueStream::WriteBytes(const void* source, std::size_t count)
{
    const int head = WriteVarint(count);
    Reserve(count);
    if (count > 0) {
        std::memcpy(End(), source, count);
        Advance(count);
    }
    return head + static_cast<std::int64_t>(count);
}

std::int64_t OProtoValueStream::WriteText(std::wstring_view text)
{
    // The length prefix counts bytes, two per UTF-16 code unit, so a surrogate pair adds 4.
    const std::size_t n = 2 * ProtoValueUtf16::CodeUnitCount(text);
    const int head = WriteVarint(n);
    Reserve(n);
    ProtoValueUtf16::EncodeLittleEndian(text, End());
    Advance(n);
    return head + static_cast<std::int64_t>(n);
}

void OProtoValueStream::WriteByte(unsigned char byte)
{
    Reserve(1);
    *End() = byte;
    Advance(1);
}

std::int64_t OProtoValueStream::WriteValue(const ProtoValue& value)
{
    return WriteRecord(value, 0);
}

std::int64_t OProtoValueStream::WriteRecord(const ProtoValue& value, int nesting)
{
    const ProtoValue::Type type = value.GetType();
    const bool container = type == ProtoValue::Type::Array || type == ProtoValue::Type::Map;
    // The depth check comes before the type byte, so a refused container adds nothing itself;
    // records written before it stay in the buffer.
    if (container && nesting >= kMaxNesting) {
        return -1;
    }
    WriteByte(static_cast<unsigned char>(type));
    std::int64_t written = 1;
    switch (type) {
    case ProtoValue::Type::Null:
        break;
    case ProtoValue::Type::Integer:
        // A negative integer taken as unsigned has its top bit set and needs 10 bytes; -1 is
        // written as nine 0xFF bytes and then 0x01.
        written += WriteVarint(static_cast<std::uint64_t>(value.integer()));
        break;
    case ProtoValue::Type::Real: {
        const auto bits = std::bit_cast<std::uint64_t>(value.real());
        Reserve(8);
        for (int i = 0; i < 8; ++i) {
            // Stores the bytes least significant first, whatever the host byte order.
            End()[i] = static_cast<unsigned char>(bits >> (8 * i));
        }
        Advance(8);
        written += 8;
        break;
    }
    case ProtoValue::Type::Binary:
        written += WriteBytes(value.Bytes().data(), value.Bytes().size());
        break;
    case ProtoValue::Type::String:
        written += WriteText(value.string());
        break;
    case ProtoValue::Type::Array:
        written += WriteVarint(value.Size());
        for (const ProtoValue& element : value.Items()) {
            const std::int64_t n = WriteRecord(element, nesting + 1);
            if (n < 0) {
                return -1;
            }
            written += n;
        }
        break;
    case ProtoValue::Type::Map:
        written += WriteVarint(value.Size());
        for (const auto& [key, element] : value.Entries()) {
            written += WriteText(key);
            const std::int64_t n = WriteRecord(element, nesting + 1);
            if (n < 0) {
                return -1;
            }
            written += n;
        }
        break;
    }
    return written;
}
