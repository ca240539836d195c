#pragma once
// The millisecond tick count that timers, watchdogs and speed samples use.
//
// Contract
// - GetTickCount() returns CLOCK_MONOTONIC in milliseconds plus the test
//   shift, truncated to 32 bits: it wraps after about 49.7 days, so callers
//   compare ticks by unsigned difference (now - then), never by "<".
// - Between two calls without a change of the shift the value never goes
//   backwards (modulo the wrap).
// - SetTickShiftForTest(ms) adds ms to every later reading (it replaces the
//   previous shift; 0 restores the real clock). Tests use it to pass a
//   10 s or 20 s rule without waiting. It may be called from any thread
//   while others read the tick: the shift is one atomic value.
// - Any thread.

#include <cstdint>

namespace platform {

uint32_t GetTickCount();
void SetTickShiftForTest(int64_t ms);

}  // namespace platform
