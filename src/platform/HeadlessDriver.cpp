/*
 * Runs a queue loop on a mutex-guarded flag and a condition variable. Run alternates host passes
 * with waits bounded by the earlier of the next timer and the level's recheck interval; Wake sets
 * the flag that ends a wait.
 */
#include "platform/HeadlessDriver.h"

#include <algorithm>

namespace platform {
namespace {

std::optional<std::chrono::milliseconds> Earliest(std::optional<std::chrono::milliseconds> a,
                                                  std::optional<std::chrono::milliseconds> b)
{
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    return std::min(*a, *b);
}

}  // namespace

void HeadlessDriver::Wake()
{
    {
        std::lock_guard guard(mutex_);
        woken_ = true;
    }
    wakeUp_.notify_one();
}

void HeadlessDriver::NextTimerIn(std::optional<std::chrono::milliseconds>) {}

void HeadlessDriver::Run(LoopHost& host, const LoopLevel& level)
{
    while (!level.Done()) {
        host.ProcessDue();
        // Checked again after the pass, because processing may have finished the level; waiting
        // first would delay the return.
        if (level.Done()) {
            return;
        }
        WaitForWork(Earliest(host.TimeUntilNextTimer(), level.RecheckEvery()));
    }
}

void HeadlessDriver::WaitForWork(std::optional<std::chrono::milliseconds> limit)
{
    std::unique_lock lock(mutex_);
    if (limit) {
        wakeUp_.wait_for(lock, *limit, [this] { return woken_; });
    } else {
        wakeUp_.wait(lock, [this] { return woken_; });
    }
    // Clearing the flag consumes the wake. A Wake during the next pass sets the flag again, so the
    // next wait returns at once.
    woken_ = false;
}

}  // namespace platform
