/*
 * Tests the loop's thread timers and window timers on the test thread. The Timers fixture
 * registers a window class whose procedure records each WM_TIMER by id, and thread timers add
 * their given name to the same fired_ list, so tests can assert on both order and count. Deadlines
 * are made due by raising the tick shift rather than by sleeping. The destructor kills the thread
 * timers, destroys the window and sets the shift back to 0, so the next test starts from real
 * time.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LastError.h"
#include "platform/MessageLoop.h"
#include "platform/Tick.h"

namespace {

using namespace std::chrono_literals;
using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::UINT_PTR;
using platform::WPARAM;

constexpr auto kLimit = 10s;

// Timers on the test thread. Time is moved forward with the tick shift, so
// "due" never depends on how long the machine takes; real periods are used
// only where a test looks at order or count.
class Timers : public ::testing::Test {
protected:
    // classCounter_ gives each fixture instance a class name of its own, e.g. TimerTest1 and then
    // TimerTest2, so one test's class cannot clash with the next.
    Timers() : className_(L"TimerTest" + std::to_wstring(++classCounter_))
    {
        EXPECT_TRUE(platform::RegisterWindowClass(className_, [this](HWND, UINT message, WPARAM wParam,
                                                                     LPARAM) -> LRESULT {
            if (message == platform::WM_TIMER) {
                fired_.push_back("window timer " + std::to_string(wParam));
            }
            return 0;
        }));
        window_ = platform::CreateMessageWindow(className_);
    }

    ~Timers() override
    {
        for (UINT_PTR id : threadTimers_) {
            platform::KillTimer(nullptr, id);
        }
        platform::DestroyWindow(window_);
        platform::UnregisterWindowClass(className_);
        platform::SetTickShiftForTest(0);
    }

    UINT_PTR ThreadTimer(UINT elapse, const std::string& name)
    {
        // Every thread timer asks for id 100. The id that comes back is what identifies the timer,
        // so that is the value kept for KillTimer in the destructor.
        const UINT_PTR id = platform::SetTimer(nullptr, 100, elapse, [this, name](HWND, UINT, UINT_PTR, uint32_t) {
            fired_.push_back(name);
        });
        threadTimers_.push_back(id);
        return id;
    }

    void ShiftTick(int64_t ms)
    {
        // The shift is cumulative: each call adds ms to shift_ and hands the running total to the
        // tick source.
        shift_ += ms;
        platform::SetTickShiftForTest(shift_);
    }

    size_t Count(const std::string& name) const
    {
        return static_cast<size_t>(std::count(fired_.begin(), fired_.end(), name));
    }

    // Makes all timers due, then runs passes until a fresh sentinel timer
    // has fired: every timer that is still alive has had its chance.
    void RunOnePassWithEverythingDue()
    {
        // The first hour-long jump makes every existing timer with a shorter period due. The
        // sentinel is then created with a 10 ms period, and the second jump makes it due as well.
        ShiftTick(3600 * 1000);
        const size_t before = Count("sentinel");
        ThreadTimer(10, "sentinel");
        ShiftTick(3600 * 1000);
        ASSERT_TRUE(platform::RunLoopUntil([&] { return Count("sentinel") > before; }, kLimit));
    }

    static inline int classCounter_ = 0;
    std::wstring className_;
    HWND window_ = nullptr;
    std::vector<UINT_PTR> threadTimers_;
    std::vector<std::string> fired_;
    int64_t shift_ = 0;
};

TEST_F(Timers, ThreadTimersGetFreshIdsFireWithTheirIdAndStopWhenKilled)
{
    std::vector<std::pair<HWND, UINT_PTR>> calls;
    // Both thread timers request id 100, yet the ids they get back must differ.
    const UINT_PTR first = platform::SetTimer(nullptr, 100, 10, [&](HWND window, UINT message, UINT_PTR id, uint32_t) {
        EXPECT_EQ(message, platform::WM_TIMER);
        calls.emplace_back(window, id);
    });
    const UINT_PTR second = ThreadTimer(10, "second");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);

    ShiftTick(1000);
    ASSERT_TRUE(platform::RunLoopUntil([&] { return !calls.empty(); }, kLimit));
    // A thread timer's procedure receives a null window and the id SetTimer returned.
    EXPECT_EQ(calls.front(), std::make_pair(HWND{nullptr}, first));

    EXPECT_TRUE(platform::KillTimer(nullptr, first));
    platform::SetLastError(0);
    // A second kill of the same id fails and sets kInvalidParameter.
    EXPECT_FALSE(platform::KillTimer(nullptr, first));
    EXPECT_EQ(platform::GetLastError(), platform::error::kInvalidParameter);
    const size_t callsAtKill = calls.size();
    // After a pass in which everything is due, the killed timer's procedure has not been called
    // again, while the other timer still fires.
    RunOnePassWithEverythingDue();
    EXPECT_EQ(calls.size(), callsAtKill);
    EXPECT_GE(Count("second"), 1u);

    // A thread timer needs a procedure.
    EXPECT_EQ(platform::SetTimer(nullptr, 0, 10), 0u);
    EXPECT_EQ(platform::GetLastError(), platform::error::kInvalidParameter);
}

TEST_F(Timers, ALateTimerFiresOnceNotOncePerMissedPeriod)
{
    ThreadTimer(10000, "late");
    // Time jumps by 100 periods. The timer must fire once and then count its next period from now,
    // not replay the missed ones.
    ShiftTick(100 * 10000);
    ASSERT_TRUE(platform::RunLoopUntil([&] { return Count("late") == 1; }, kLimit));

    // A short real wait: a backlog would make "late" due again at once.
    ThreadTimer(10, "sentinel");
    ASSERT_TRUE(platform::RunLoopUntil([&] { return Count("sentinel") == 1; }, kLimit));
    EXPECT_EQ(Count("late"), 1u);
}

TEST_F(Timers, DueTimersFireInDeadlineOrderEachOncePerPass)
{
    ThreadTimer(30, "thread 30");
    ThreadTimer(20, "thread 20");
    ASSERT_EQ(platform::SetTimer(window_, 3, 25), 3u);
    ShiftTick(1000);
    ASSERT_TRUE(platform::RunLoopUntil([&] { return fired_.size() >= 3; }, kLimit));
    // With all three due at once, they fire by deadline: 20 ms, then the window's 25 ms, then 30
    // ms, whatever order they were set in.
    EXPECT_EQ(fired_, (std::vector<std::string>{"thread 20", "window timer 3", "thread 30"}));
}

TEST_F(Timers, WindowTimersDeliverWmTimerOrCallTheirProcedureAndResettingReplaces)
{
    EXPECT_EQ(platform::SetTimer(window_, 5, 10), 5u);
    ShiftTick(1000);
    ASSERT_TRUE(platform::RunLoopUntil([&] { return Count("window timer 5") == 1; }, kLimit));

    std::vector<std::pair<HWND, UINT_PTR>> procedureCalls;
    // Setting id 5 again on the same window, now with a procedure, replaces the first timer. After
    // another pass, WM_TIMER for id 5 still counts 1 and the procedure has had exactly one call.
    EXPECT_EQ(platform::SetTimer(window_, 5, 10,
                                 [&](HWND window, UINT, UINT_PTR id, uint32_t) {
                                     procedureCalls.emplace_back(window, id);
                                 }),
              5u);
    RunOnePassWithEverythingDue();
    EXPECT_EQ(Count("window timer 5"), 1u);
    ASSERT_EQ(procedureCalls.size(), 1u);
    EXPECT_EQ(procedureCalls.front(), std::make_pair(window_, UINT_PTR{5}));

    // Id 0 is a valid window timer id; success is still non-zero.
    EXPECT_EQ(platform::SetTimer(window_, 0, 10), 1u);
    EXPECT_TRUE(platform::KillTimer(window_, 0));
}

TEST_F(Timers, DestroyingTheWindowKillsItsTimers)
{
    ASSERT_EQ(platform::SetTimer(window_, 8, 10), 8u);
    // Destroying the window drops its timer. KillTimer then reports an invalid window, and
    // SetTimer on the dead handle returns 0.
    ASSERT_TRUE(platform::DestroyWindow(window_));
    platform::SetLastError(0);
    EXPECT_FALSE(platform::KillTimer(window_, 8));
    EXPECT_EQ(platform::GetLastError(), platform::error::kInvalidWindowHandle);
    EXPECT_EQ(platform::SetTimer(window_, 8, 10), 0u);
    RunOnePassWithEverythingDue();
    EXPECT_EQ(Count("window timer 8"), 0u);
}

TEST_F(Timers, AProcedureMayKillItselfAndATimerDueInTheSamePass)
{
    UINT_PTR other = 0;
    UINT_PTR self = 0;
    // self is assigned before any pass runs, so the procedure kills its real id.
    self = platform::SetTimer(nullptr, 0, 10, [&](HWND, UINT, UINT_PTR, uint32_t) {
        fired_.push_back("killer");
        EXPECT_TRUE(platform::KillTimer(nullptr, self));
        EXPECT_TRUE(platform::KillTimer(nullptr, other));
    });
    // The victim's 20 ms period puts its deadline after the killer's 10 ms. The killer therefore
    // runs first in the pass and removes the victim before the victim is called.
    other = ThreadTimer(20, "victim");
    RunOnePassWithEverythingDue();
    EXPECT_EQ(Count("killer"), 1u);
    EXPECT_EQ(Count("victim"), 0u);
}

}  // namespace
