#pragma once
// MainThreadDispatcher: runs tasks that any thread posts, one at a time, in
// posting order, on the main thread (the thread that called Init), inside
// that thread's message loop.
//
// Contract
// - Init() (main thread, once at start, before workers post) creates the
//   message-only window of class "ThreadingWindowClass" and registers the
//   message "com.norva.MainThreadFired". A second Init while running does
//   nothing. Init after UnInit starts afresh; tasks left from before are
//   discarded unrun. Tasks posted before the first Init wait for it: Init
//   wakes the loop for them.
// - Post(invoker, task) (any thread) appends {invoker, task} under the lock
//   and keeps a reference to the task. A posted task never runs inside the
//   call that posts it. Only the post that finds the queue empty sends a
//   wake-up message to the window, so a burst of posts costs one message.
// - Dispatch (main thread; the window procedure calls it for each wake-up)
//   runs the front task, then the next, with no lock held while a task
//   runs (a task may post), until the queue is empty or the slice is used
//   up: once more than 0.05 s (on the dispatch clock, which never goes
//   backwards) have passed since the slice began, it posts itself a new
//   wake-up and returns, so window messages that arrived meanwhile come
//   first. A slice therefore lasts about 50 ms plus the last task. A
//   wake-up that finds the queue empty does nothing.
// - Each task is taken out of the queue before it runs and the dispatcher
//   keeps its own reference while it runs, so a task that deletes the
//   object that posted it, or posts, or runs a nested loop, is safe; a
//   nested loop may run later tasks inside an earlier task's Run.
// - UnInit() (main thread, at shutdown, after the workers' users stopped)
//   discards every queued task without running it, and destroys the window.
//   Tasks posted after UnInit are kept unrun until the next Init (which
//   discards them) or the end of the process; they never run.
// - RunTask is the invoker every producer passes: it calls the task's Run.
// - Test hooks: SetClockForTest(clock) replaces the dispatch clock
//   (GetHighResTime) with `clock` (seconds); an empty function restores it;
//   either resets the highest reading seen. Window() and FiredMessage()
//   expose the wake-up window and message (null / 0 before Init).

#include <functional>

#include "platform/MessageTypes.h"
#include "thread/CRefPtr.h"
#include "thread/MainThreadTaskBase.h"

class MainThreadDispatcher {
public:
    using Invoker = void (*)(const CRefPtr<MainThreadTaskBase>& task);

    MainThreadDispatcher() = delete;

    static void Init();
    static void Post(Invoker invoker, const CRefPtr<MainThreadTaskBase>& task);
    static void UnInit();

    static void RunTask(const CRefPtr<MainThreadTaskBase>& task);

    static void SetClockForTest(std::function<double()> clock);
    static platform::HWND Window();
    static platform::UINT FiredMessage();

private:
    static void Dispatch();
    static platform::LRESULT WindowProcedure(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                             platform::LPARAM lParam);
};
