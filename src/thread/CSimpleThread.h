#pragma once
// CSimpleThread: the base of every worker thread. A derived class supplies
// Run(), a loop that looks at stopRequested at least once per pass and
// returns when it is set.
//
// Contract
// - StartThread() starts a thread that calls Run() unless one is running;
//   true when a thread runs afterwards (also when it already ran), false
//   when the system could not start one. It clears stopRequested first. An
//   object may be started again after its thread ended.
// - StopThread(timeoutMs) always returns true. With no thread it returns at
//   once; when the thread already ended it only releases it; otherwise it
//   sets stopRequested and calls DestroyThread(timeoutMs).
// - DestroyThread(timeoutMs): false when there is no thread. Otherwise it
//   waits up to timeoutMs (kInfinite: without limit) for Run() to return,
//   but not when called from the thread itself (StopThread inside Run does
//   not wait); then the object has no thread and the result is true.
// - A thread cannot be ended from outside on POSIX. When the wait times out
//   the error line "CSimpleThread::DestroyThread线程结束超时 tid:%d " is
//   logged with the thread id, and the thread is left to finish on its own:
//   the object forgets it and may be started again or destroyed. So a Run()
//   that can outlast its stop time-out must copy what it needs as its first
//   statement (a std::shared_ptr to state it co-owns) and afterwards touch
//   only that, never the object's own members: the object may be gone.
//   StartThread returns once the new thread is about to call Run(), so only
//   a stop time-out shorter than the thread's first steps could still find
//   Run() not yet started. This class itself never touches the object once
//   Run() has returned.
// - The owner stops the thread before it destroys the object (the
//   destructor does not wait).
// - ThreadId() is the kernel id of the running thread (platform::
//   CurrentThreadId), 0 when there is none; HasThread() is true from a
//   successful start until Run() returns or the thread is released. The
//   thread's handle is released exactly once, whichever side finishes
//   first.
// - The operations may be called from any thread; the owner serialises
//   StartThread and StopThread as the installer does (main thread).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class CSimpleThread {
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFF;

    CSimpleThread();
    virtual ~CSimpleThread();
    CSimpleThread(const CSimpleThread&) = delete;
    CSimpleThread& operator=(const CSimpleThread&) = delete;

    virtual bool StopThread(uint32_t timeoutMs);
    virtual bool StartThread();
    bool DestroyThread(uint32_t timeoutMs);

    uint32_t ThreadId() const;
    bool HasThread() const;

protected:
    virtual void Run() = 0;

    // Set by StopThread before it waits, cleared by StartThread; Run reads it.
    std::atomic<bool> stopRequested{false};

private:
    struct Control;

    // The current thread's control block if it has not ended; else null.
    std::shared_ptr<Control> LiveHandle() const;

    mutable std::mutex mutex_;
    std::shared_ptr<Control> handle_;
};
