#pragma once
// OProtoValueStream: writes the binary form of ProtoValue (varints, length-
// prefixed byte strings, value records) into a growing memory buffer.
//
// Binary form of a value record, little-endian throughout: one type byte
// (0 null, 1 integer, 2 real, 3 binary, 4 string, 5 array, 6 map), then
//   integer  varint of the 64-bit value taken as unsigned (10 bytes when
//            negative)
//   real     the 8 bytes of the IEEE 754 double
//   binary   varint N, the N bytes
//   string   varint N = 2 x UTF-16 code units, the code units (no BOM, no
//            terminator)
//   array    varint count, count value records
//   map      varint count, then per entry in key order: varint N, the key's
//            N bytes of UTF-16, the value record
// A varint is the Protocol Buffers base-128 varint, shortest form.
//
// Contract (results in bytes written)
// - WriteVarint(value): 1..10.
// - WriteBytes(source, count): varint count, then the bytes.
// - WriteValue(value): one value record; -1 when the value holds arrays and
//   maps nested more than kMaxNesting deep (the reader refuses those, so
//   nothing is written that cannot be read back); the buffer then holds the
//   part written before the refusal.
// - Never fails otherwise (std::bad_alloc aside). One thread at a time.

#include "core/OBufferStream.h"
#include "core/ProtoValue.h"

#include <string_view>

class OProtoValueStream : public OBufferStream {
public:
    static constexpr int kMaxNesting = 512;

    OProtoValueStream() = default;

    int WriteVarint(std::uint64_t value);
    std::int64_t WriteBytes(const void* source, std::size_t count);
    std::int64_t WriteValue(const ProtoValue& value);

private:
    std::int64_t WriteRecord(const ProtoValue& value, int nesting);
    std::int64_t WriteText(std::wstring_view text);
    void WriteByte(unsigned char byte);
};
