/*
 * Builds the platform's four time sources and runs the clock's re-basing logic over them. Now()
 * caches the counter frequency on its first call. Each later call reads the wall clock and the
 * counter and lets CheckAgainstTickCount clear synchronised_ when the counter jumped. It then
 * re-bases when the clock is not synchronised and clamps small steps back against lastReturnedMs_.
 */
#include "thread/HighResClock.h"

#include <cmath>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Tick.h"

namespace {

constexpr double kFileTimeUnitsPerMs = 10000.0;
constexpr int64_t kCounterTickDisagreementMs = 500;
constexpr double kMaxDriftMs = 31.25;
constexpr double kAbsorbedStepBackMs = 2000.0;

}  // namespace

HighResTimeSources HighResTimeSources::Platform()
{
    return HighResTimeSources{
        [] { return platform::GetSystemTimeAsFileTime(); },
        [](int64_t& frequency) { return platform::QueryPerformanceFrequency(frequency); },
        [] {
            int64_t counter = 0;
            platform::QueryPerformanceCounter(counter);
            return counter;
        },
        [] { return platform::GetTickCount(); },
    };
}

HighResClock::HighResClock(HighResTimeSources sources) : sources_(std::move(sources)) {}

double HighResClock::WallMilliseconds() const
{
    // FILETIME counts 100 ns units, so 10000 of them make a millisecond: 15,000,000 units past the
    // epoch give 1500.0 ms.
    const uint64_t sinceEpoch = sources_.systemFileTime() - platform::kFileTimeOfUnixEpoch;
    return static_cast<double>(sinceEpoch) / kFileTimeUnitsPerMs;
}

double HighResClock::Now()
{
    const double wallMs = WallMilliseconds();
    if (!frequencyQueried_) {
        frequencyQueried_ = true;
        hasCounter_ = sources_.counterFrequency(frequency_) && frequency_ > 0;
    }
    if (!hasCounter_) {
        return wallMs / 1000.0;
    }

    const int64_t counter = sources_.counterValue();
    // With a frequency of 10,000,000 per second, a counter of 25,000,000 gives 2500.0 ms.
    const double counterMs = static_cast<double>(counter) * 1000.0 / static_cast<double>(frequency_);
    CheckAgainstTickCount(counter);

    if (!synchronised_) {
        baseWallMs_ = WallMilliseconds();
        baseCounterMs_ = counterMs;
        synchronised_ = true;
    }

    const double counterElapsedMs = counterMs - baseCounterMs_;
    const double candidateMs = baseWallMs_ + counterElapsedMs;
    if (std::fabs(counterElapsedMs - (wallMs - baseWallMs_)) > kMaxDriftMs) {
        // Drift only marks the base stale: this reading still uses the old base, and the next call
        // takes a new one.
        synchronised_ = false;
    }

    // With 1000.0 ms last returned, a candidate of 999.0 returns 1000.0 again. With 5000.0 last
    // returned and a candidate of 2500.0, the gap of 2500 is at least 2000, so 2500.0 is returned
    // and becomes the new last.
    if (candidateMs < lastReturnedMs_ && lastReturnedMs_ - candidateMs < kAbsorbedStepBackMs) {
        return lastReturnedMs_ / 1000.0;
    }
    lastReturnedMs_ = candidateMs;
    return candidateMs / 1000.0;
}

void HighResClock::CheckAgainstTickCount(int64_t counter)
{
    const uint32_t tick = sources_.tickCount();
    if (hasPrevious_) {
        const int64_t counterElapsedMs = (counter - previousCounter_) * 1000 / frequency_;
        // Unsigned subtraction survives the 32-bit wrap: a previous tick of 0xFFFFFF00 and a
        // current one of 0x100 give 512 ms.
        const int64_t tickElapsedMs = static_cast<uint32_t>(tick - previousTick_);
        const int64_t difference = counterElapsedMs - tickElapsedMs;
        if (difference > kCounterTickDisagreementMs || difference < -kCounterTickDisagreementMs) {
            synchronised_ = false;
        }
    }
    previousCounter_ = counter;
    previousTick_ = tick;
    hasPrevious_ = true;
}

double GetHighResTime()
{
    // Never destroyed: threads that outlive main() may still read the time.
    static std::mutex* const mutex = new std::mutex();
    static HighResClock* const clock = new HighResClock(HighResTimeSources::Platform());
    std::lock_guard guard(*mutex);
    return clock->Now();
}
