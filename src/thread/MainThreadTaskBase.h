#pragma once
// MainThreadTaskBase: a unit of work that a thread hands to the main thread
// (MainThreadDispatcher::Post, PostToMainThread).
//
// Contract
// - Reference counted (CRefThreadSafeBase): held by CRefPtr only; the last
//   reference deletes it, on whichever thread drops it (for posted tasks
//   normally the main thread, after Run).
// - Run() is called on the main thread at most once, by the dispatcher's
//   invoker; the caller holds a reference for the duration, so the task
//   outlives its own Run.

#include "thread/CRefThreadSafeBase.h"

class MainThreadTaskBase : public CRefThreadSafeBase<MainThreadTaskBase> {
public:
    virtual void Run() = 0;

protected:
    MainThreadTaskBase() = default;
    virtual ~MainThreadTaskBase() = default;

private:
    friend class CRefThreadSafeBase<MainThreadTaskBase>;
};
