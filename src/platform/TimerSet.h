#pragma once
// TimerSet: the timers of one thread, ordered by deadline in a heap.
//
// Contract
// - Two kinds, as Windows has them:
//   * thread timers (window nullptr): SetThreadTimer returns a fresh id
//     that no earlier timer of the process had, never 0; they need a
//     procedure;
//   * window timers (window + id): SetWindowTimer with an id that the
//     window already uses replaces that timer (new period, new procedure,
//     deadline counted from now). Without a procedure the firing is a
//     WM_TIMER to the window procedure.
// - Periods are clamped to USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM.
// - Times are milliseconds on the caller's clock (the owning queue's loop
//   clock). PopDue(now) hands out the earliest timer whose deadline is not
//   after `now` and moves its deadline to now + period: a late timer fires
//   once, never a backlog of missed periods, and because every period is at
//   least 10 ms a timer comes out at most once for one value of `now`.
//   Timers that are due at the same time come out in the order in which
//   they were (re)scheduled.
// - A fired timer's procedure is returned by value (a copy), so the
//   procedure may kill or replace its own timer while it runs.
// - Owning thread only; no lock.

#include <cstdint>
#include <map>
#include <optional>
#include <queue>
#include <utility>
#include <vector>

#include "platform/MessageTypes.h"

namespace platform {

class TimerSet {
public:
    struct Firing {
        HWND window = nullptr;
        UINT_PTR id = 0;
        TimerProc procedure;
    };

    // The fresh id of the new thread timer; 0 (nothing set) when `procedure`
    // is empty.
    UINT_PTR SetThreadTimer(UINT period, TimerProc procedure, uint64_t now);
    void SetWindowTimer(HWND window, UINT_PTR id, UINT period, TimerProc procedure, uint64_t now);
    // True when the timer existed and is gone now.
    bool Kill(HWND window, UINT_PTR id);
    void RemoveWindow(HWND window);

    std::optional<Firing> PopDue(uint64_t now);
    // The earliest deadline, or nullopt when there is no timer.
    std::optional<uint64_t> NextDeadline();

private:
    using Key = std::pair<HWND, UINT_PTR>;

    struct Timer {
        UINT period = 0;
        TimerProc procedure;
        uint64_t deadline = 0;
        uint64_t generation = 0;
    };

    struct HeapEntry {
        uint64_t deadline;
        uint64_t sequence;
        Key key;
        uint64_t generation;
        bool operator>(const HeapEntry& other) const
        {
            return deadline != other.deadline ? deadline > other.deadline : sequence > other.sequence;
        }
    };

    void Schedule(const Key& key, Timer& timer, uint64_t deadline);
    void Store(const Key& key, UINT period, TimerProc procedure, uint64_t now);
    // Drops heap entries whose timer was killed or replaced.
    void DropStaleTop();

    std::map<Key, Timer> timers_;
    std::priority_queue<HeapEntry, std::vector<HeapEntry>, std::greater<>> heap_;
    uint64_t nextSequence_ = 0;
    uint64_t nextGeneration_ = 0;
};

}  // namespace platform
