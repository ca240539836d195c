#pragma once
// HeadlessDriver: runs a thread's message queue without any window system,
// on a condition variable. The tests, the silent mode and the engine use it;
// every thread's queue starts with one.
//
// Contract (LoopDriver)
// - Wake() from any thread sets a sticky flag and signals; a wake that
//   arrives while the owning thread is busy is not lost, the next wait
//   returns at once.
// - Run(host, level): while the level is not done, one pass of the host,
//   then a wait until woken, until the host's next timer is due, or until
//   the level's recheck interval has passed, whichever is first; with none
//   of those the wait is unbounded. Nested Runs simply run on the same
//   stack.
// - NextTimerIn is not needed: the driver asks the host before each wait.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/LoopDriver.h"

namespace platform {

class HeadlessDriver final : public LoopDriver {
public:
    // LoopDriver
    void Wake() override;
    void NextTimerIn(std::optional<std::chrono::milliseconds> delay) override;
    void Run(LoopHost& host, const LoopLevel& level) override;

private:
    void WaitForWork(std::optional<std::chrono::milliseconds> limit);

    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool woken_ = false;
};

}  // namespace platform
