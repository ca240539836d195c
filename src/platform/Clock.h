#pragma once
// The wall clock and the performance counter.
//
// Contract
// - GetSystemTimeAsFileTime(): the wall clock (CLOCK_REALTIME plus the test
//   shift) as Windows keeps it: 100-nanosecond units since 1601-01-01 UTC.
//   GetSystemTimeMillis(): the same instant in milliseconds since
//   1970-01-01 UTC. The wall clock may jump in either direction when the
//   system time is set.
// - QueryPerformanceFrequency(out) stores the counter's frequency,
//   10,000,000 per second, and returns true; QueryPerformanceCounter(out)
//   stores CLOCK_MONOTONIC in those units and returns true. Both return
//   false (and store nothing) while the counter is made absent for a test.
//   The counter never goes backwards.
// - Test hooks: SetWallClockShiftForTest(ms) adds ms (negative: back) to
//   every later wall-clock reading, replacing the previous shift (0
//   restores the real clock); SetPerformanceCounterAbsentForTest(true)
//   makes the counter look absent. Both are single atomic values, safe to
//   change while other threads read.
// - Any thread; never fail otherwise.

#include <cstdint>

namespace platform {

// The FILETIME value of 1970-01-01 00:00:00 UTC, and FILETIME units
// (100 ns) per second.
constexpr uint64_t kFileTimeOfUnixEpoch = 116444736000000000ULL;
constexpr uint64_t kFileTimeUnitsPerSecond = 10000000ULL;
constexpr int64_t kPerformanceFrequency = 10000000;

uint64_t GetSystemTimeAsFileTime();
int64_t GetSystemTimeMillis();
bool QueryPerformanceFrequency(int64_t& frequency);
bool QueryPerformanceCounter(int64_t& counter);

void SetWallClockShiftForTest(int64_t ms);
void SetPerformanceCounterAbsentForTest(bool absent);

}  // namespace platform
