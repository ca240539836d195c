#pragma once
// CRefPtr<T>: a pointer that holds one reference to an intrusively counted
// object (CRefThreadSafeBase), or null.
//
// Contract
// - Construction from a raw pointer is explicit and takes a reference
//   (AddRef on a non-null target). Copies take a reference; the destructor
//   gives one back (Release on a non-null target). Moving hands the
//   reference over without touching the count.
// - Copy assignment does nothing when both are the same CRefPtr object;
//   otherwise it stores the new pointer, adds a reference to it, and only
//   then releases the old one. So assigning a pointer to the object it
//   already holds never drops the count to 0 on the way, and the old
//   object's destructor, which may run inside the assignment, already sees
//   the new value.
// - A CRefPtr<Derived> converts to CRefPtr<Base>.
// - One CRefPtr object is used by one thread at a time; different CRefPtrs
//   to the same object may live on different threads (the count is atomic).

#include <cstddef>
#include <type_traits>
#include <utility>

template <class T>
class CRefPtr {
public:
    CRefPtr() = default;
    CRefPtr(std::nullptr_t) {}
    explicit CRefPtr(T* target) : target_(target) { AddRefTarget(); }
    CRefPtr(const CRefPtr& other) : target_(other.target_) { AddRefTarget(); }
    CRefPtr(CRefPtr&& other) noexcept : target_(std::exchange(other.target_, nullptr)) {}

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    CRefPtr(const CRefPtr<U>& other) : target_(other.Get())
    {
        AddRefTarget();
    }

    ~CRefPtr()
    {
        if (target_ != nullptr) {
            target_->Release();
        }
    }

    CRefPtr& operator=(const CRefPtr& other)
    {
        if (this == &other) {
            return *this;
        }
        T* const old = target_;
        target_ = other.target_;
        AddRefTarget();
        if (old != nullptr) {
            old->Release();
        }
        return *this;
    }

    CRefPtr& operator=(CRefPtr&& other) noexcept
    {
        if (this == &other) {
            return *this;
        }
        T* const old = std::exchange(target_, std::exchange(other.target_, nullptr));
        if (old != nullptr) {
            old->Release();
        }
        return *this;
    }

    T* Get() const { return target_; }
    T* operator->() const { return target_; }
    T& operator*() const { return *target_; }
    explicit operator bool() const { return target_ != nullptr; }

    friend bool operator==(const CRefPtr& a, const CRefPtr& b) { return a.target_ == b.target_; }

private:
    void AddRefTarget()
    {
        if (target_ != nullptr) {
            target_->AddRef();
        }
    }

    T* target_ = nullptr;
};
