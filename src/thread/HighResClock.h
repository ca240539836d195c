#pragma once
// HighResClock and GetHighResTime: a fine-grained wall-clock time in
// seconds since 1970 that does not step back by small amounts.
//
// How it reads: the wall clock gives the base, the performance counter
// the fine steps since the last base. The two are re-based when they drift
// apart by more than 31.25 ms, and whenever the counter and the tick count
// disagree by more than 500 ms about the time between two readings (a
// counter that jumped). A reading lower than the last one returned by less
// than 2 s is replaced by the last one; a step back of 2 s or more (the
// wall clock was set back) is followed at once. Without a counter the
// result is the wall clock itself.
//
// Contract
// - HighResClock reads only the sources it was given: the wall clock as a
//   FILETIME value (100 ns since 1601), the counter's frequency (queried
//   once, on the first reading; false: no counter), the counter value, and
//   the tick count (milliseconds, wrapping at 32 bits). Tests give it
//   their own sources.
// - Now() returns seconds since 1970-01-01 UTC. One thread at a time.
// - GetHighResTime() reads a process-wide HighResClock over the platform's
//   clocks (platform/Clock.h, platform/Tick.h) under a lock: any thread.

#include <cstdint>
#include <functional>

struct HighResTimeSources {
    std::function<uint64_t()> systemFileTime;
    std::function<bool(int64_t& frequency)> counterFrequency;
    std::function<int64_t()> counterValue;
    std::function<uint32_t()> tickCount;

    // The platform's clocks.
    static HighResTimeSources Platform();
};

class HighResClock {
public:
    explicit HighResClock(HighResTimeSources sources);

    double Now();

private:
    double WallMilliseconds() const;
    // The consistency check of step 3: clears synchronised_ when counter and
    // tick count disagree.
    void CheckAgainstTickCount(int64_t counter);

    HighResTimeSources sources_;
    bool frequencyQueried_ = false;
    bool hasCounter_ = false;
    int64_t frequency_ = 0;
    bool synchronised_ = false;
    double baseWallMs_ = 0;
    double baseCounterMs_ = 0;
    bool hasPrevious_ = false;
    int64_t previousCounter_ = 0;
    uint32_t previousTick_ = 0;
    double lastReturnedMs_ = 0;
};

double GetHighResTime();
