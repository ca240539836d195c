#include "thread/HighResClock.h"

#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace {

// Sources the test moves by hand: the wall clock, a counter in
// milliseconds (frequency 1000) and the tick count.
struct FakeTime {
    double wallMs = 1.7e12;  // some day in 2023
    int64_t counterMs = 5000;
    uint32_t tickMs = 0xFFFFFF00u;  // close to the wrap, which must not matter
    bool hasCounter = true;

    HighResTimeSources Sources()
    {
        return HighResTimeSources{
            [this] {
                return platform::kFileTimeOfUnixEpoch + static_cast<uint64_t>(wallMs * 10000.0);
            },
            [this](int64_t& frequency) {
                frequency = 1000;
                return hasCounter;
            },
            [this] { return counterMs; },
            [this] { return tickMs; },
        };
    }

    // Real time passes: all three move together.
    void Advance(int64_t ms)
    {
        wallMs += static_cast<double>(ms);
        counterMs += ms;
        tickMs += static_cast<uint32_t>(ms);
    }
};

TEST(HighResClock, WithoutACounterItIsTheWallClockInSeconds)
{
    FakeTime time;
    time.hasCounter = false;
    HighResClock clock(time.Sources());
    EXPECT_DOUBLE_EQ(clock.Now(), time.wallMs / 1000.0);
    time.wallMs -= 5000;  // even a step back is passed through
    EXPECT_DOUBLE_EQ(clock.Now(), time.wallMs / 1000.0);
}

TEST(HighResClock, FollowsTheCounterBetweenWallClockReadings)
{
    FakeTime time;
    HighResClock clock(time.Sources());
    EXPECT_DOUBLE_EQ(clock.Now(), time.wallMs / 1000.0);
    time.Advance(7);
    EXPECT_DOUBLE_EQ(clock.Now(), time.wallMs / 1000.0);
    // The wall clock lags by a coarse step; the counter carries the time.
    time.counterMs += 10;
    time.tickMs += 10;
    const double expected = (time.wallMs + 10) / 1000.0;
    EXPECT_DOUBLE_EQ(clock.Now(), expected);
}

TEST(HighResClock, AfterTheWallClockIsSetBackOneSecondItHoldsItsHighestValueUntilCaughtUp)
{
    FakeTime time;
    HighResClock clock(time.Sources());
    clock.Now();
    time.Advance(100);
    clock.Now();

    time.wallMs -= 1000;
    // The reading that notices the step still counts from the old base:
    // the highest value, 110 ms after the start.
    time.Advance(10);
    const double held = (time.wallMs + 1000) / 1000.0;
    EXPECT_DOUBLE_EQ(clock.Now(), held);
    for (int i = 0; i < 9; ++i) {
        time.Advance(100);
        EXPECT_DOUBLE_EQ(clock.Now(), held) << "step " << i;
    }
    time.Advance(200);  // the wall clock is past the held value again
    EXPECT_DOUBLE_EQ(clock.Now(), time.wallMs / 1000.0);
    EXPECT_GT(time.wallMs / 1000.0, held);
}

TEST(HighResClock, AfterTheWallClockIsSetBackAnHourItFollowsAtOnce)
{
    FakeTime time;
    HighResClock clock(time.Sources());
    clock.Now();
    time.Advance(100);
    clock.Now();

    time.wallMs -= 3600.0 * 1000;
    time.Advance(10);
    clock.Now();  // notices the drift and re-bases on the next reading
    time.Advance(10);
    EXPECT_DOUBLE_EQ(clock.Now(), time.wallMs / 1000.0);
    time.Advance(10);
    EXPECT_DOUBLE_EQ(clock.Now(), time.wallMs / 1000.0);
}

TEST(HighResClock, ACounterThatJumpsAgainstTheTickCountIsReBased)
{
    FakeTime time;
    HighResClock clock(time.Sources());
    clock.Now();
    time.Advance(100);
    clock.Now();

    // The counter leaps 10 s while the tick count and the wall clock move
    // 10 ms: the reading stays with the wall clock.
    time.counterMs += 10000;
    time.Advance(10);
    EXPECT_DOUBLE_EQ(clock.Now(), time.wallMs / 1000.0);
}

TEST(HighResClock, GetHighResTimeIsTheWallClockAndNeverGoesBack)
{
    const auto wallSeconds = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    const double before = wallSeconds();
    double previous = GetHighResTime();
    for (int i = 0; i < 1000; ++i) {
        const double now = GetHighResTime();
        EXPECT_GE(now, previous);
        previous = now;
    }
    const double after = wallSeconds();
    // Within the clock's re-basing tolerance of the wall clock.
    EXPECT_GE(previous, before - 0.05);
    EXPECT_LE(previous, after + 0.05);
}

}  // namespace
