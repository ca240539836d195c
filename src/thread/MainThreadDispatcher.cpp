/*
 * Queues tasks from any thread and runs them on the main thread through a hidden message window.
 * Post appends to the queue and, when it turns the queue from empty to non-empty, posts the
 * registered fired message to the window. WindowProcedure receives that message and Dispatch
 * drains the queue in time slices. Init creates the window and the message, while UnInit destroys
 * the window, empties the queue and marks the state closed. Tasks posted while closed wait unrun
 * until the next Init discards them. The queue, window and message are guarded by the recursive
 * CLock; the clock fields are touched only on the main thread.
 */
#include "thread/MainThreadDispatcher.h"

#include <deque>
#include <optional>
#include <utility>

#include "platform/MessageLoop.h"
#include "thread/CAutoLock.h"
#include "thread/CLock.h"
#include "thread/HighResClock.h"

namespace {

constexpr wchar_t kWindowClass[] = L"ThreadingWindowClass";
constexpr wchar_t kFiredMessageName[] = L"com.norva.MainThreadFired";
constexpr double kSliceSeconds = 0.05;

struct Entry {
    MainThreadDispatcher::Invoker invoker = nullptr;
    CRefPtr<MainThreadTaskBase> task;
};

struct DispatcherState {
    // Under lock: shared with posting threads.
    CLock lock;
    std::deque<Entry> queue;
    platform::HWND window = nullptr;
    platform::UINT firedMessage = 0;
    bool closed = false;

    // Main thread only.
    double lastTime = 0;
    std::function<double()> clock;
};

// Never destroyed: workers that outlive the main loop may still post, and
// the tasks they post then are kept, unrun, until the process ends.
DispatcherState& State()
{
    static DispatcherState* const state = new DispatcherState();
    return *state;
}

// The dispatch clock in seconds, never lower than an earlier reading.
double ReadClock(DispatcherState& state)
{
    double now = state.clock ? state.clock() : GetHighResTime();
    // A reading lower than an earlier one is held at the last value: with lastTime 5.0 and a
    // reading of 4.9, 5.0 is returned.
    if (state.lastTime > now) {
        now = state.lastTime;
    }
    state.lastTime = now;
    return now;
}

std::optional<Entry> TakeFront(DispatcherState& state)
{
    CAutoLock guard(state.lock);
    if (state.queue.empty()) {
        return std::nullopt;
    }
    Entry front = std::move(state.queue.front());
    state.queue.pop_front();
    return front;
}

void PostWakeUp(DispatcherState& state)
{
    platform::HWND window = nullptr;
    platform::UINT message = 0;
    {
        CAutoLock guard(state.lock);
        window = state.window;
        message = state.firedMessage;
    }
    if (window != nullptr) {
        platform::PostMessage(window, message, 0, 0);
    }
}

}  // namespace

void MainThreadDispatcher::Init()
{
    DispatcherState& state = State();
    {
        CAutoLock guard(state.lock);
        if (state.window != nullptr) {
            return;
        }
    }
    // Fails harmlessly when an earlier Init registered the class.
    platform::RegisterWindowClass(kWindowClass, &MainThreadDispatcher::WindowProcedure);
    const platform::HWND window = platform::CreateMessageWindow(kWindowClass);
    const platform::UINT firedMessage = platform::RegisterWindowMessage(kFiredMessageName);

    // Releasing the discarded tasks may run their destructors, and doing it after the lock is
    // dropped keeps those destructors out of the critical section.
    std::deque<Entry> discarded;  // tasks posted after an UnInit; released after the unlock
    bool waiting = false;
    {
        CAutoLock guard(state.lock);
        if (state.closed) {
            discarded.swap(state.queue);
        }
        state.closed = false;
        state.window = window;
        state.firedMessage = firedMessage;
        // Tasks posted before this Init, while no window existed, got no wake-up from Post, so one
        // is sent here.
        waiting = !state.queue.empty();
    }
    if (waiting) {
        PostWakeUp(state);
    }
}

void MainThreadDispatcher::Post(Invoker invoker, const CRefPtr<MainThreadTaskBase>& task)
{
    DispatcherState& state = State();
    bool wasEmpty = false;
    bool running = false;
    {
        CAutoLock guard(state.lock);
        wasEmpty = state.queue.empty();
        running = state.window != nullptr;
        state.queue.push_back(Entry{invoker, task});
    }
    // A non-empty queue already has a wake-up pending or is being drained by Dispatch, which
    // re-posts when it stops early, so one message per empty-to-non-empty change is enough.
    if (wasEmpty && running) {
        PostWakeUp(state);
    }
}

void MainThreadDispatcher::UnInit()
{
    DispatcherState& state = State();
    std::deque<Entry> discarded;  // released after the unlock
    platform::HWND window = nullptr;
    {
        CAutoLock guard(state.lock);
        discarded.swap(state.queue);
        window = std::exchange(state.window, nullptr);
        state.closed = true;
    }
    if (window != nullptr) {
        platform::DestroyWindow(window);
    }
}

void MainThreadDispatcher::RunTask(const CRefPtr<MainThreadTaskBase>& task)
{
    task->Run();
}

void MainThreadDispatcher::SetClockForTest(std::function<double()> clock)
{
    DispatcherState& state = State();
    state.clock = std::move(clock);
    // Resetting lastTime lets a test clock that starts below earlier readings be used as given.
    // These fields are not locked, so this call belongs on the main thread.
    state.lastTime = 0;
}

platform::HWND MainThreadDispatcher::Window()
{
    DispatcherState& state = State();
    CAutoLock guard(state.lock);
    return state.window;
}

platform::UINT MainThreadDispatcher::FiredMessage()
{
    DispatcherState& state = State();
    CAutoLock guard(state.lock);
    return state.firedMessage;
}

void MainThreadDispatcher::Dispatch()
{
    DispatcherState& state = State();
    const double start = ReadClock(state);
    while (std::optional<Entry> entry = TakeFront(state)) {
        // The entry is taken under the lock but run outside it, so a task may Post more work.
        // Resetting it drops the queue's reference before the time check.
        entry->invoker(entry->task);
        entry.reset();
        // After 50 ms the loop yields. With a start of 10.00 and a reading of 10.06 after a task,
        // the rest waits for a new fired message, so other window messages are handled in between.
        if (ReadClock(state) - start > kSliceSeconds) {
            PostWakeUp(state);
            return;
        }
    }
}

platform::LRESULT MainThreadDispatcher::WindowProcedure(platform::HWND window, platform::UINT message,
                                                        platform::WPARAM wParam, platform::LPARAM lParam)
{
    // firedMessage is 0 until Init stores it, so a message numbered 0 never starts a dispatch.
    if (message != 0 && message == FiredMessage()) {
        Dispatch();
        return 0;
    }
    return platform::DefWindowProc(window, message, wParam, lParam);
}
