#pragma once
// LoopDriver: what makes a thread's message queue run. The queue (the
// LoopHost) knows what is due; the driver knows how the thread waits.
//
//   other threads ── PostMessage ──► queue ── Wake() ──────► driver
//   owning thread:  driver.Run(level) ── ProcessDue() ──► queue
//                   queue ── NextTimerIn(delay) ──────────► driver
//
// Two drivers exist or will: the headless driver (a condition variable;
// tests, the silent mode, the engine) and the GUI driver (the toolkit's
// event loop: a posted toolkit event for Wake, one toolkit timer armed at
// the next deadline, a nested toolkit loop for Run).
//
// Contract for implementations
// - Wake() may be called from any thread, at any time, as often as work
//   is posted; it must not block for long and must not call into the host.
//   After Wake() the owning thread must call host.ProcessDue() soon, also
//   when it is currently waiting inside Run.
// - NextTimerIn(delay) is called on the owning thread whenever the earliest
//   timer changes: the host's next timer is due in `delay` (zero: now), or
//   there is none (nullopt). After that delay the driver must call
//   host.ProcessDue() again. A driver may instead ask
//   host.TimeUntilNextTimer() before each wait.
// - Run(host, level) is called on the owning thread. It calls
//   host.ProcessDue() at once, then every time it was woken or a timer
//   deadline passed, and at least every level.RecheckEvery() when that is
//   set, until level.Done() is true after a call; then it returns. Run must
//   allow nesting: a message handled inside ProcessDue may start another
//   Run with an inner level, which must return before the outer one can.
// - The driver is owned by the host (one per thread) and outlives every
//   Run it is in.

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace platform {

// The thread's message queue as a driver sees it. Owning thread only.
class LoopHost {
public:
    // One pass: the messages that were waiting at its start, then the due
    // timers, each at most once. Returns early when the innermost running
    // level is done.
    virtual void ProcessDue() = 0;
    // Time until the earliest timer is due: zero when overdue, nullopt
    // when there is no timer.
    virtual std::optional<std::chrono::milliseconds> TimeUntilNextTimer() = 0;

protected:
    ~LoopHost() = default;
};

// One running loop: when it ends, and how often its end condition must be
// looked at even when nothing was posted.
class LoopLevel {
public:
    LoopLevel(std::function<bool()> done, std::optional<std::chrono::milliseconds> recheckEvery)
        : done_(std::move(done)), recheckEvery_(recheckEvery)
    {
    }

    // True when the loop running this level must return.
    bool Done() const { return done_(); }
    std::optional<std::chrono::milliseconds> RecheckEvery() const { return recheckEvery_; }

private:
    std::function<bool()> done_;
    std::optional<std::chrono::milliseconds> recheckEvery_;
};

class LoopDriver {
public:
    virtual ~LoopDriver() = default;

    virtual void Wake() = 0;
    virtual void NextTimerIn(std::optional<std::chrono::milliseconds> delay) = 0;
    virtual void Run(LoopHost& host, const LoopLevel& level) = 0;
};

}  // namespace platform
