/*
 * Reads CLOCK_MONOTONIC as milliseconds, adds a test shift held in one atomic value, and truncates
 * the sum to 32 bits.
 */
#include "platform/Tick.h"

#include <atomic>
#include <ctime>

namespace platform {
namespace {

std::atomic<int64_t> g_shiftMs{0};

}  // namespace

uint32_t GetTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t ms = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    const int64_t shifted = ms + g_shiftMs.load(std::memory_order_relaxed);
    // Casting through uint64_t keeps the wrap to 32 bits well defined even when a negative shift
    // makes the sum negative.
    return static_cast<uint32_t>(static_cast<uint64_t>(shifted));
}

void SetTickShiftForTest(int64_t ms)
{
    g_shiftMs.store(ms, std::memory_order_relaxed);
}

}  // namespace platform
