/*
 * Keeps the written bytes in one heap array that grows by doubling. Write reserves room through
 * Reserve, copies the bytes at End and advances the length. Close and Clear drop the array, so the
 * next Reserve starts again from kCapacityAfterRelease.
 */
#include "core/OBufferStream.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kSpare = 10;

}  // namespace

OBufferStream::OBufferStream()
    : data_(std::make_unique_for_overwrite<unsigned char[]>(kInitialCapacity)), capacity_(kInitialCapacity)
{
}

OBufferStream::~OBufferStream() = default;

void OBufferStream::Reserve(std::size_t count)
{
    // Growth is refused with bad_alloc before needed is computed, while the doubling below can
    // still not overflow size_t.
    if (count > SIZE_MAX / 4 - kSpare - length_) {
        throw std::bad_alloc();
    }
    const std::size_t needed = length_ + count + kSpare;
    if (needed <= capacity_) {
        return;
    }
    // A capacity of 0 after Close could never grow by doubling, so growth restarts at 524288.
    std::size_t capacity = capacity_ == 0 ? kCapacityAfterRelease : capacity_;
    while (capacity < needed) {
        capacity *= 2;
    }
    auto grown = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    if (length_ > 0) {
        std::memcpy(grown.get(), data_.get(), length_);
    }
    data_ = std::move(grown);
    capacity_ = capacity;
}

int OBufferStream::Write(const void* source, std::size_t count)
{
    if (count > static_cast<std::size_t>(INT_MAX)) {
        return -1;
    }
    Reserve(count);
    if (count > 0) {
        std::memcpy(End(), source, count);
        Advance(count);
    }
    return static_cast<int>(count);
}

void OBufferStream::Close()
{
    data_.reset();
    capacity_ = 0;
    length_ = 0;
}

void OBufferStream::Clear()
{
    Close();
}
