#pragma once
// IBufferStream: an input stream over one block of memory.
//
// Contract
// - Built from (data, size, copy). With copy the stream copies the block
//   into a buffer it owns; without it the stream borrows the caller's
//   block, which must stay valid and unchanged for the stream's lifetime.
// - Read follows IBaseStream: count on success, 0 at the end, -1 when fewer
//   than count bytes remain; a failed read copies nothing and does not move
//   the position. Every read checks its bound first.
// - Close() releases an owned buffer (a borrowed one is only forgotten);
//   size and position become 0.
// - One thread at a time; not copyable.

#include "core/IBaseStream.h"

#include <memory>

class IBufferStream : public IBaseStream {
public:
    IBufferStream(const void* data, std::size_t size, bool copy);
    IBufferStream(const IBufferStream&) = delete;
    IBufferStream& operator=(const IBufferStream&) = delete;
    ~IBufferStream() override;

    // IBaseStream
    int Read(void* destination, std::size_t count) override;
    std::uint64_t GetSize() const override;
    void Close() override;

    // Bytes read so far.
    std::size_t Position() const { return position_; }

protected:
    std::size_t Remaining() const { return size_ - position_; }

    // For the readers built on this stream; position_ <= size_ always.
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t position_ = 0;

private:
    std::unique_ptr<unsigned char[]> owned_;
};
