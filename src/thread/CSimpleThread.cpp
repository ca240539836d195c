/*
 * Runs a derived class's Run() on a detached std::thread and lets the owner start, stop and query
 * it. Each start makes a fresh Control block, which the object keeps in handle_ and the thread's
 * lambda co-owns, so either side may drop its copy first and the block is freed by whichever lets
 * go last. The thread records its id and sets started, runs Run(), then sets finished, notifying
 * waiters each time. The other methods read those flags under Control's own mutex, while mutex_
 * guards only handle_.
 */
#include "thread/CSimpleThread.h"

#include <chrono>
#include <condition_variable>
#include <system_error>
#include <thread>

#include "logger/Log.h"
#include "platform/ThreadIds.h"

// Shared by the object and its thread; the thread holds it until it ends,
// so the object can forget it at any time.
struct CSimpleThread::Control {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool finished = false;
    uint32_t threadId = 0;

    bool Finished()
    {
        std::lock_guard guard(mutex);
        return finished;
    }

    // True when the thread has ended within `timeoutMs`.
    bool WaitFinished(uint32_t timeoutMs)
    {
        std::unique_lock lock(mutex);
        if (timeoutMs == kInfinite) {
            changed.wait(lock, [this] { return finished; });
            return true;
        }
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return finished; });
    }
};

CSimpleThread::CSimpleThread() = default;

CSimpleThread::~CSimpleThread() = default;

bool CSimpleThread::StartThread()
{
    std::lock_guard guard(mutex_);
    // A thread that has not finished counts as running, so a second start does nothing; a finished
    // one is dropped and a new one is made.
    if (handle_ && !handle_->Finished()) {
        return true;
    }
    handle_.reset();
    stopRequested = false;

    auto control = std::make_shared<Control>();
    try {
        std::thread([this, control] {
            {
                std::lock_guard started(control->mutex);
                control->threadId = platform::CurrentThreadId();
                control->started = true;
            }
            control->changed.notify_all();
            Run();
            {
                std::lock_guard finished(control->mutex);
                control->finished = true;
            }
            control->changed.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // When the system cannot create the thread, handle_ stays null after the reset above, so
        // HasThread() reports false.
        return false;
    }
    {
        std::unique_lock lock(control->mutex);
        // Waiting for started means threadId is set before handle_ is published, so ThreadId()
        // never reports 0 for a live thread and DestroyThread's same-thread check compares the
        // real id.
        control->changed.wait(lock, [&control] { return control->started; });
    }
    handle_ = std::move(control);
    return true;
}

bool CSimpleThread::StopThread(uint32_t timeoutMs)
{
    {
        std::lock_guard guard(mutex_);
        if (!handle_) {
            return true;
        }
        if (handle_->Finished()) {
            handle_.reset();
            return true;
        }
        stopRequested = true;
    }
    DestroyThread(timeoutMs);
    return true;
}

bool CSimpleThread::DestroyThread(uint32_t timeoutMs)
{
    std::shared_ptr<Control> control;
    {
        std::lock_guard guard(mutex_);
        control = handle_;
    }
    if (!control) {
        return false;
    }
    const uint32_t threadId = control->threadId;
    // On the thread itself (StopThread inside Run) the wait could never end, so it is skipped; a
    // time-out is only logged and the thread is left to finish on its own.
    if (platform::CurrentThreadId() != threadId && !control->WaitFinished(timeoutMs)) {
        LOG_ERROR(L"CSimpleThread::DestroyThread线程结束超时 tid:%d ", threadId);
    }
    std::lock_guard guard(mutex_);
    // Clears handle_ only if it still holds this block, because a StartThread that ran during the
    // wait may have stored a new one, which must be kept.
    if (handle_ == control) {
        handle_.reset();
    }
    return true;
}

uint32_t CSimpleThread::ThreadId() const
{
    const std::shared_ptr<Control> control = LiveHandle();
    return control ? control->threadId : 0;
}

bool CSimpleThread::HasThread() const
{
    return LiveHandle() != nullptr;
}

std::shared_ptr<CSimpleThread::Control> CSimpleThread::LiveHandle() const
{
    std::lock_guard guard(mutex_);
    if (!handle_ || handle_->Finished()) {
        return nullptr;
    }
    return handle_;
}
