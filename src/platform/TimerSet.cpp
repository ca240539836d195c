/*
 * Keeps each timer once in a map keyed by window and id, and orders timers by pushing heap entries
 * that carry a generation and a deadline. Killing or replacing a timer only edits the map.
 * DropStaleTop later discards heap entries that no longer match their timer. PopDue and
 * NextDeadline clean the top first, so the top they read is a current timer.
 */
#include "platform/TimerSet.h"

#include <algorithm>
#include <atomic>

namespace platform {
namespace {

// Shared by every thread's set and starting at 1, so thread timer ids are unique across the
// process and never 0.
std::atomic<UINT_PTR> g_nextThreadTimerId{1};

UINT ClampPeriod(UINT period)
{
    return std::clamp(period, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
}

}  // namespace

UINT_PTR TimerSet::SetThreadTimer(UINT period, TimerProc procedure, uint64_t now)
{
    if (!procedure) {
        return 0;
    }
    const UINT_PTR id = g_nextThreadTimerId.fetch_add(1, std::memory_order_relaxed);
    Store(Key{nullptr, id}, period, std::move(procedure), now);
    return id;
}

void TimerSet::SetWindowTimer(HWND window, UINT_PTR id, UINT period, TimerProc procedure, uint64_t now)
{
    Store(Key{window, id}, period, std::move(procedure), now);
}

bool TimerSet::Kill(HWND window, UINT_PTR id)
{
    return timers_.erase(Key{window, id}) > 0;
}

void TimerSet::RemoveWindow(HWND window)
{
    std::erase_if(timers_, [window](const auto& entry) { return entry.first.first == window; });
}

std::optional<TimerSet::Firing> TimerSet::PopDue(uint64_t now)
{
    DropStaleTop();
    if (heap_.empty() || heap_.top().deadline > now) {
        return std::nullopt;
    }
    const Key key = heap_.top().key;
    heap_.pop();
    Timer& timer = timers_.at(key);
    // The next deadline counts from now, not from the old deadline, so a timer that is 300 ms late
    // fires once and is not caught up.
    Schedule(key, timer, now + timer.period);
    return Firing{key.first, key.second, timer.procedure};
}

std::optional<uint64_t> TimerSet::NextDeadline()
{
    DropStaleTop();
    if (heap_.empty()) {
        return std::nullopt;
    }
    return heap_.top().deadline;
}

void TimerSet::Store(const Key& key, UINT period, TimerProc procedure, uint64_t now)
{
    Timer& timer = timers_[key];
    timer.period = ClampPeriod(period);
    timer.procedure = std::move(procedure);
    // A fresh generation makes any heap entry left from the replaced timer stale, even when its
    // deadline happens to equal the new one.
    timer.generation = ++nextGeneration_;
    Schedule(key, timer, now + timer.period);
}

void TimerSet::Schedule(const Key& key, Timer& timer, uint64_t deadline)
{
    timer.deadline = deadline;
    heap_.push(HeapEntry{deadline, nextSequence_++, key, timer.generation});
}

void TimerSet::DropStaleTop()
{
    while (!heap_.empty()) {
        const HeapEntry& top = heap_.top();
        const auto found = timers_.find(top.key);
        if (found != timers_.end() && found->second.generation == top.generation &&
            found->second.deadline == top.deadline) {
            return;
        }
        heap_.pop();
    }
}

}  // namespace platform
