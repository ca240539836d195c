#pragma once
// OBufferStream: an output stream into a growing memory buffer. The HTTP
// client collects response bodies in one.
//
// Contract
// - Starts with a buffer of 65535 bytes (capacity 65535, length 0). The
//   written bytes are the first Length() bytes at Data().
// - Write(source, count) appends count bytes and returns count. It never
//   fails short of memory (std::bad_alloc propagates); a single call of more
//   than INT_MAX bytes, whose count an int cannot report, returns -1 and
//   writes nothing.
// - Growth: when length + count + 10 exceeds the capacity, the capacity
//   doubles (a capacity of 0 becomes 524288) until it fits; the contents
//   move to the new buffer. So there are always 10 spare bytes after a
//   write, and building a large buffer costs a logarithmic number of copies.
// - Close() and Clear() release the buffer: data, capacity and length
//   become 0. A later Write allocates again.
// - The error pair of OBaseStream stays (0, 0): this stream does not fail.
// - One thread at a time; not copyable.

#include "core/OBaseStream.h"

#include <memory>

class OBufferStream : public OBaseStream {
public:
    static constexpr std::size_t kInitialCapacity = 65535;
    static constexpr std::size_t kCapacityAfterRelease = 524288;

    OBufferStream();
    OBufferStream(const OBufferStream&) = delete;
    OBufferStream& operator=(const OBufferStream&) = delete;
    ~OBufferStream() override;

    // OBaseStream
    int Write(const void* source, std::size_t count) override;
    void Close() override;
    void Clear() override;

    // The written bytes (nullptr after Close or Clear).
    const char* Data() const { return reinterpret_cast<const char*>(data_.get()); }
    std::size_t Length() const { return length_; }
    std::size_t Capacity() const { return capacity_; }

protected:
    // Applies the growth rule for count more bytes, so that count + 10 bytes
    // of room follow End().
    void Reserve(std::size_t count);
    // Where the next byte goes; valid up to the room Reserve made.
    unsigned char* End() { return data_.get() + length_; }
    // Counts count bytes put at End() as written.
    void Advance(std::size_t count) { length_ += count; }

private:
    std::unique_ptr<unsigned char[]> data_;
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;
};
