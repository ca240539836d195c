/*
 * Implements IBufferStream over a borrowed or copied block. The constructor decides ownership,
 * Read copies forward from position_ after checking bounds, and Close forgets the block.
 */
#include "core/IBufferStream.h"

#include <climits>
#include <cstring>

IBufferStream::IBufferStream(const void* data, std::size_t size, bool copy)
{
    // Null data or zero size leaves an empty stream, whose first Read returns 0.
    if (!data || size == 0) {
        return;
    }
    size_ = size;
    if (!copy) {
        data_ = static_cast<const unsigned char*>(data);
        return;
    }
    owned_ = std::make_unique_for_overwrite<unsigned char[]>(size);
    std::memcpy(owned_.get(), data, size);
    data_ = owned_.get();
}

IBufferStream::~IBufferStream() = default;

int IBufferStream::Read(void* destination, std::size_t count)
{
    if (position_ == size_) {
        return 0;
    }
    // With 10 bytes left, a count of 11 returns -1 and copies nothing.
    if (count > Remaining() || count > static_cast<std::size_t>(INT_MAX)) {
        return -1;
    }
    if (count > 0) {
        std::memcpy(destination, data_ + position_, count);
        position_ += count;
    }
    return static_cast<int>(count);
}

std::uint64_t IBufferStream::GetSize() const
{
    return size_;
}

void IBufferStream::Close()
{
    owned_.reset();
    data_ = nullptr;
    size_ = 0;
    position_ = 0;
}
