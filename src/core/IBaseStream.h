#pragma once
// IBaseStream: the input side of the byte streams, an interface.
//
// Contract
// - Read(destination, count) copies count bytes out and returns count; it
//   returns 0 when the stream is already at its end and -1 when fewer than
//   count bytes remain (or count cannot be reported as an int); in both
//   cases nothing is copied and the position does not move.
// - GetSize() is the total number of bytes the stream holds, read or not.
// - Close() releases the data; a closed stream is empty.
// - One thread at a time; no locking. The virtual operations keep this
//   order: destructor, Read, GetSize, Close.

#include <cstddef>
#include <cstdint>

class IBaseStream {
public:
    virtual ~IBaseStream() = default;
    virtual int Read(void* destination, std::size_t count) = 0;
    virtual std::uint64_t GetSize() const = 0;
    virtual void Close() = 0;

protected:
    IBaseStream() = default;
    IBaseStream(const IBaseStream&) = default;
    IBaseStream& operator=(const IBaseStream&) = default;
};
