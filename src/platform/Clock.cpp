/*
 * Reads the real-time and monotonic clocks in 100-ns units and converts them to FILETIME and
 * milliseconds. Two atomic test switches shift the wall clock and hide the performance counter.
 */
#include "platform/Clock.h"

#include <atomic>
#include <ctime>

namespace platform {
namespace {

constexpr int64_t kHundredNanosPerSecond = 10000000;
constexpr int64_t kHundredNanosPerMilli = 10000;

std::atomic<int64_t> g_wallShiftMs{0};
std::atomic<bool> g_counterAbsent{false};

// 100-ns units of a clock reading.
int64_t HundredNanos(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    // tv_nsec / 100 truncates, so any part of a reading finer than 100 ns is lost.
    return static_cast<int64_t>(now.tv_sec) * kHundredNanosPerSecond + now.tv_nsec / 100;
}

}  // namespace

uint64_t GetSystemTimeAsFileTime()
{
    // Example: one second after the Unix epoch with a 5 ms shift gives 10,000,000 + 50,000 units
    // past kFileTimeOfUnixEpoch; GetSystemTimeMillis then returns 10,050,000 / 10,000 = 1005.
    const int64_t sinceEpoch =
        HundredNanos(CLOCK_REALTIME) + g_wallShiftMs.load(std::memory_order_relaxed) * kHundredNanosPerMilli;
    return kFileTimeOfUnixEpoch + static_cast<uint64_t>(sinceEpoch);
}

int64_t GetSystemTimeMillis()
{
    return static_cast<int64_t>(GetSystemTimeAsFileTime() - kFileTimeOfUnixEpoch) / kHundredNanosPerMilli;
}

bool QueryPerformanceFrequency(int64_t& frequency)
{
    if (g_counterAbsent.load(std::memory_order_relaxed)) {
        return false;
    }
    frequency = kPerformanceFrequency;
    return true;
}

bool QueryPerformanceCounter(int64_t& counter)
{
    if (g_counterAbsent.load(std::memory_order_relaxed)) {
        return false;
    }
    counter = HundredNanos(CLOCK_MONOTONIC);
    return true;
}

void SetWallClockShiftForTest(int64_t ms)
{
    g_wallShiftMs.store(ms, std::memory_order_relaxed);
}

void SetPerformanceCounterAbsentForTest(bool absent)
{
    g_counterAbsent.store(absent, std::memory_order_relaxed);
}

}  // namespace platform
