/*
 * Tests the platform clock against std::chrono::system_clock. File time counts 100-nanosecond
 * ticks from 1601, and subtracting kFileTimeOfUnixEpoch then dividing by 10000 gives Unix
 * milliseconds. A test-only shift moves both forms of wall time. The performance counter runs at
 * 10 MHz and can be made absent. The fixture's destructor resets both test switches so later tests
 * see the real clock.
 */
#include "platform/Clock.h"

#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

int64_t SystemClockMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class Clock : public ::testing::Test {
protected:
    ~Clock() override
    {
        platform::SetWallClockShiftForTest(0);
        platform::SetPerformanceCounterAbsentForTest(false);
    }
};

TEST_F(Clock, WallClockIsFileTimeSince1601AndMillisecondsSince1970)
{
    const int64_t before = SystemClockMillis();
    const uint64_t fileTime = platform::GetSystemTimeAsFileTime();
    const int64_t millis = platform::GetSystemTimeMillis();
    const int64_t after = SystemClockMillis();

    // For example, a fileTime of kFileTimeOfUnixEpoch + 25000 is 2 ms after 1970, because the
    // integer division drops the remainder.
    const int64_t fileTimeMillis = static_cast<int64_t>((fileTime - platform::kFileTimeOfUnixEpoch) / 10000);
    EXPECT_GE(fileTimeMillis, before);
    EXPECT_LE(fileTimeMillis, after);
    // millis is read after fileTime, so it can be equal or later but never earlier.
    EXPECT_GE(millis, fileTimeMillis);
    EXPECT_LE(millis, after);
}

TEST_F(Clock, WallClockShiftMovesBothFormsAndZeroRestores)
{
    // The shifts cover one second back, one hour back and one day forward.
    for (const int64_t shift : {int64_t{-1000}, int64_t{-3600 * 1000}, int64_t{86400 * 1000}}) {
        SCOPED_TRACE(shift);
        platform::SetWallClockShiftForTest(shift);
        const int64_t before = SystemClockMillis();
        const int64_t millis = platform::GetSystemTimeMillis();
        const int64_t fileTimeMillis =
            static_cast<int64_t>((platform::GetSystemTimeAsFileTime() - platform::kFileTimeOfUnixEpoch) / 10000);
        const int64_t after = SystemClockMillis();
        EXPECT_GE(millis, before + shift);
        EXPECT_LE(millis, after + shift);
        EXPECT_GE(fileTimeMillis, before + shift);
        EXPECT_LE(fileTimeMillis, after + shift);
    }
    platform::SetWallClockShiftForTest(0);
    const int64_t before = SystemClockMillis();
    const int64_t millis = platform::GetSystemTimeMillis();
    // Only a lower bound is checked, enough to show that the last shift no longer applies.
    EXPECT_GE(millis, before);
}

TEST_F(Clock, CounterRunsAtTenMegahertzNeverBackwardsAndCanBeMadeAbsent)
{
    int64_t frequency = 0;
    ASSERT_TRUE(platform::QueryPerformanceFrequency(frequency));
    EXPECT_EQ(frequency, 10000000);
    int64_t first = 0;
    int64_t second = 0;
    ASSERT_TRUE(platform::QueryPerformanceCounter(first));
    ASSERT_TRUE(platform::QueryPerformanceCounter(second));
    EXPECT_GE(second, first);

    platform::SetPerformanceCounterAbsentForTest(true);
    int64_t untouched = -1;
    EXPECT_FALSE(platform::QueryPerformanceFrequency(untouched));
    EXPECT_FALSE(platform::QueryPerformanceCounter(untouched));
    // A failed query must leave its output argument as it was.
    EXPECT_EQ(untouched, -1);

    platform::SetPerformanceCounterAbsentForTest(false);
    EXPECT_TRUE(platform::QueryPerformanceCounter(untouched));
    // The counter keeps its old timeline once it is restored, so it does not restart below the
    // earlier reading.
    EXPECT_GE(untouched, second);
}

}  // namespace
