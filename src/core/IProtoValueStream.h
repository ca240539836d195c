#pragma once
// IProtoValueStream: reads the binary form of ProtoValue (varints, length-
// prefixed byte strings, value records) from a memory block. The bytes come
// from outside (the task meta file), so every read checks its bound first
// and a bad record fails cleanly.
//
// Contract (results in bytes consumed; on -1 the position is where it was)
// - ReadVarint(value): 1..10 on success; 0 at the end of data; -1 when the
//   varint runs past the end of data or past 10 bytes.
// - ReadBytes(destination, length): a varint length N, then N bytes. With a
//   destination: the bytes are stored there (replacing its contents) and
//   the result is the total consumed; 0 at the end of data; -1 when the
//   varint or the bytes are missing. A length larger than the bytes left is
//   refused before anything is allocated. With no destination it only
//   reports N: the position is left where it was and the result is 0.
// - ReadValue(target): one value record; 0 at the end of data (no type byte
//   left); -1 for an unknown type, a payload cut short, a length beyond the
//   data, or arrays and maps nested more than kMaxNesting deep. On success
//   the target is replaced by the value read; an array or map that ends up
//   with no element (count 0, or cut at its first element) reads as null.
//   An array element or map entry that finds the end of data ends its
//   container with what was read so far. On -1 the target is unchanged.
// - Never throws (std::bad_alloc aside). One thread at a time.

#include "core/IBufferStream.h"
#include "core/ProtoValue.h"

#include <string>

class IProtoValueStream : public IBufferStream {
public:
    // Arrays and maps nested deeper than this are refused, so hostile input
    // cannot exhaust the stack.
    static constexpr int kMaxNesting = 512;

    using IBufferStream::IBufferStream;

    int ReadVarint(std::uint64_t& value);
    std::int64_t ReadBytes(std::string* destination, std::uint64_t& length);
    std::int64_t ReadValue(ProtoValue& target);

private:
    // A varint length N and the N bytes after it, left in place: bytes
    // points at them. Same results as ReadBytes with a destination.
    std::int64_t ReadSpan(const unsigned char*& bytes, std::uint64_t& length);
    std::int64_t ReadRecord(ProtoValue& target, int nesting);
    std::int64_t ReadArray(ProtoValue& target, int nesting);
    std::int64_t ReadMap(ProtoValue& target, int nesting);
};
