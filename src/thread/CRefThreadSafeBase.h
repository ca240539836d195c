#pragma once
// CRefThreadSafeBase<T>: an intrusive reference count that any thread may
// change, for a class T that derives from CRefThreadSafeBase<T>.
//
// Contract
// - The count is 0 after construction; the first CRefPtr that takes the
//   object makes it 1. AddRef() and Release() are atomic.
// - Release() that brings the count to 0 deletes the object as a T, on the
//   thread that called it. T's destructor must therefore be virtual when
//   classes derive from T, and T makes it non-public and befriends
//   CRefThreadSafeBase<T> so that only the last Release can delete.
// - An object created and never handed to a CRefPtr is not deleted by
//   anyone; calling Release() more often than AddRef() is a bug.
// - Copying an object does not copy its count (copies are not allowed).
// - Any thread.

#include <atomic>
#include <cstdint>

template <class T>
class CRefThreadSafeBase {
public:
    CRefThreadSafeBase(const CRefThreadSafeBase&) = delete;
    CRefThreadSafeBase& operator=(const CRefThreadSafeBase&) = delete;

    void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }

    void Release() const
    {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete static_cast<const T*>(this);
        }
    }

protected:
    CRefThreadSafeBase() = default;
    ~CRefThreadSafeBase() = default;

private:
    mutable std::atomic<int32_t> count_{0};
};
