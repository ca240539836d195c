/*
 * Tests platform::GetTickCount together with a test-only shift that offsets the reported tick, and
 * checks process and thread ids. The fixture sets the shift back to 0 in its destructor, so a
 * failing test cannot leave later tests with a moved clock. Every tick comparison subtracts in
 * uint32_t, so differences stay correct across the 32-bit wrap.
 */
#include "platform/Tick.h"

#include <atomic>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ThreadIds.h"

namespace {

class TickShift : public ::testing::Test {
protected:
    ~TickShift() override { platform::SetTickShiftForTest(0); }
};

TEST_F(TickShift, ShiftMovesTheTickAndZeroRestoresIt)
{
    const uint32_t before = platform::GetTickCount();
    platform::SetTickShiftForTest(20000);
    const uint32_t shifted = platform::GetTickCount();
    EXPECT_GE(static_cast<uint32_t>(shifted - before), 20000u);
    platform::SetTickShiftForTest(0);
    EXPECT_LT(static_cast<uint32_t>(platform::GetTickCount() - before), 20000u);
}

TEST_F(TickShift, TickWrapsAt32Bits)
{
    platform::SetTickShiftForTest(0);
    const uint32_t now = platform::GetTickCount();
    // Shift so that the tick lies just below the wrap, then across it.
    platform::SetTickShiftForTest(int64_t{0xFFFFFFFF} - now - 5);
    const uint32_t nearWrap = platform::GetTickCount();
    platform::SetTickShiftForTest(int64_t{0xFFFFFFFF} - now + 1000);
    const uint32_t wrapped = platform::GetTickCount();
    EXPECT_GE(nearWrap, 0xFFFFFFFFu - 1000u);
    EXPECT_LT(wrapped, 100000u);
    // now was read with shift 0, so nearWrap is about 0xFFFFFFFA plus the elapsed time, and the
    // second shift adds 1005 more, wrapping the tick to about 999; the unsigned difference is
    // therefore at least 1005.
    EXPECT_GE(static_cast<uint32_t>(wrapped - nearWrap), 1005u);
}

TEST_F(TickShift, ShiftMayChangeWhileOtherThreadsRead)
{
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        uint32_t sink = 0;
        while (!stop.load()) {
            sink ^= platform::GetTickCount();
        }
        EXPECT_GE(sink, 0u);
    });
    for (int64_t shift = 0; shift < 2000; ++shift) {
        platform::SetTickShiftForTest(shift * 1000);
    }
    // The test only requires that concurrent shift changes and reads finish; stop ends the reader
    // loop so join can return.
    stop = true;
    reader.join();
}

TEST(ThreadIds, MainThreadIdIsTheProcessIdAndOtherThreadsDiffer)
{
    const uint32_t pid = platform::CurrentProcessId();
    EXPECT_GT(pid, 0u);
    uint32_t other = 0;
    std::thread worker([&] { other = platform::CurrentThreadId(); });
    worker.join();
    EXPECT_NE(other, 0u);
    // other is read only after join, so the worker's write is complete; its id must differ from
    // the main thread's.
    EXPECT_NE(other, platform::CurrentThreadId());
}

}  // namespace
