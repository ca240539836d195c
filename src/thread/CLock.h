#pragma once
// CLock: the process's critical section.
//
// Contract
// - Re-entrant: the thread that holds the lock may lock it again; it must
//   unlock as many times as it locked.
// - Any thread may use it. It is neither copyable nor movable: the objects
//   that own one are identified by address.
// - The lock exists from the owner's construction to its destruction.
//   Destroying a lock that a thread holds is a bug of the owner.

#include <mutex>

class CLock {
public:
    CLock() = default;
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};
