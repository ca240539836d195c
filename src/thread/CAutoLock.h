#pragma once
// CAutoLock: holds a CLock for the lifetime of the guard.
//
// Contract
// - The constructor locks, the destructor unlocks; the lock must outlive
//   the guard. Not copyable.

#include "thread/CLock.h"

class CAutoLock {
public:
    explicit CAutoLock(CLock& lock) : lock_(lock) { lock_.Lock(); }
    ~CAutoLock() { lock_.Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CLock& lock_;
};
