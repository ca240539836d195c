#pragma once
// ThreadQueue: the message queue of one thread (as Win32 gives every thread
// that creates windows its own): posted messages, the thread's timers, the
// quit request, the stack of running loops, and the driver that makes the
// thread wait.
//
// Contract
// - A queue belongs to the thread that first asks for Current(); it lives
//   while that thread runs or while a window registration or a poster
//   holds it. When the thread ends, its queue is closed (later posts fail),
//   its pending messages are dropped, and its windows are forgotten without
//   WM_DESTROY.
// - Post() may be called from any thread: it appends under the queue's lock
//   and wakes the driver. Everything else is for the owning thread only.
// - A pass (ProcessDue) delivers the messages that were waiting when it
//   began, in posting order, then fires the timers that are due, each at
//   most once (TimerSet). Before each delivery and each firing it stops if
//   the innermost running loop is done. Messages whose window is no longer
//   live when their turn comes are dropped.
// - The loop clock is platform::GetTickCount widened to 64 bits by adding
//   the unsigned 32-bit difference between readings: it never goes
//   backwards, and a test that shifts the tick forward makes the timers
//   due exactly as if that time had passed.
// - Quit: PostQuit(code) marks a quit as pending. A loop sees it once no
//   posted message is waiting (posted messages are handled first, timers
//   are not). RunUntilQuit consumes it and returns its code; RunModal and
//   RunUntil leave it pending for the loop outside them.
// - Loops nest: a handler may run a loop; the driver runs the inner one to
//   its end before the outer one continues. Procedures run with no lock of
//   the queue held.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/LoopDriver.h"
#include "platform/MessageTypes.h"
#include "platform/TimerSet.h"

namespace platform {

struct Message {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class ThreadQueue final : public LoopHost {
public:
    ThreadQueue();
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // The calling thread's queue, created on first use.
    static const std::shared_ptr<ThreadQueue>& Current();
    // The calling thread's queue if it has one, else null; creates nothing.
    static ThreadQueue* CurrentIfAny();

    // Any thread. False (nothing queued) once the owning thread has ended.
    bool Post(const Message& message);
    // Called once, by the owning thread as it ends: closes the queue and
    // drops its pending messages.
    void Close();

    // Owning thread.
    void RemoveMessagesFor(HWND window);
    size_t PendingMessageCount(HWND window) const;
    TimerSet& Timers() { return timers_; }
    uint64_t Now();
    // Tells the driver the new earliest deadline after timers changed.
    void TimersChanged();
    // False while a loop runs on this queue (the driver is in use).
    bool SetDriver(std::unique_ptr<LoopDriver> driver);
    void PostQuit(int exitCode);
    int RunUntilQuit();
    bool RunModal(const std::function<bool()>& done);
    bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

    // LoopHost
    void ProcessDue() override;
    std::optional<std::chrono::milliseconds> TimeUntilNextTimer() override;

private:
    void RunLevel(const LoopLevel& level);
    bool InnermostDone() const;
    bool QuitDeliverable() const;
    std::optional<Message> PopFront();
    size_t PendingCount() const;
    void Deliver(const Message& message);
    void Fire(const TimerSet::Firing& firing);

    // Shared with posting threads, under mutex_.
    mutable std::mutex mutex_;
    std::deque<Message> messages_;
    std::unique_ptr<LoopDriver> driver_;
    bool closed_ = false;

    // Owning thread only.
    TimerSet timers_;
    std::vector<const LoopLevel*> levels_;
    bool quitPending_ = false;
    int quitCode_ = 0;
    uint64_t clockMs_ = 0;
    uint32_t lastTick_ = 0;
};

}  // namespace platform
