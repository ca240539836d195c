/*
 * Checks that a loop driver installed on a thread is woken by posts from other threads, hears
 * every change of the earliest timer deadline, and runs both the outer loop and a nested modal
 * loop. RecordingDriver forwards each call to a headless driver and counts wakes and runs into a
 * shared Record. The test reads that Record afterwards, so it must outlive the driver the loop
 * takes ownership of. Everything runs on a thread of its own because a second SetLoopDriver on the
 * same thread is refused.
 */
#include "platform/LoopDriver.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/HeadlessDriver.h"
#include "platform/MessageLoop.h"

namespace {

using namespace std::chrono_literals;
using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::WPARAM;

// A driver as a toolkit would write one, here wrapping the headless driver
// and recording what the queue tells it.
class RecordingDriver final : public platform::LoopDriver {
public:
    // Shared by the test and the driver. The counters are atomic because Wake is called from the
    // posting thread, and deadlines is guarded by mutex.
    struct Record {
        std::atomic<int> wakes{0};
        std::atomic<int> runs{0};
        std::mutex mutex;
        std::vector<std::optional<std::chrono::milliseconds>> deadlines;
    };

    explicit RecordingDriver(std::shared_ptr<Record> record) : record_(std::move(record)) {}

    void Wake() override
    {
        ++record_->wakes;
        inner_.Wake();
    }

    // Each timer change reports the new earliest delay, or nullopt once no timer is left, as the
    // KillTimer check below relies on.
    void NextTimerIn(std::optional<std::chrono::milliseconds> delay) override
    {
        std::lock_guard guard(record_->mutex);
        record_->deadlines.push_back(delay);
    }

    // Called once for the outer RunLoopUntil and once more for the nested RunModalLoop, which is
    // why runs is expected to be 2.
    void Run(platform::LoopHost& host, const platform::LoopLevel& level) override
    {
        ++record_->runs;
        inner_.Run(host, level);
    }

private:
    std::shared_ptr<Record> record_;
    platform::HeadlessDriver inner_;
};

TEST(LoopDriver, IsWokenFromOtherThreadsToldTimerDeadlinesAndRunsNestedLoops)
{
    // On a thread of its own, so that the test thread keeps its driver.
    std::thread([] {
        auto record = std::make_shared<RecordingDriver::Record>();
        ASSERT_TRUE(platform::SetLoopDriver(std::make_unique<RecordingDriver>(record)));
        // Refused because a driver is already installed on this thread.
        EXPECT_FALSE(platform::SetLoopDriver(nullptr));

        int received = 0;
        bool innerDone = false;
        ASSERT_TRUE(platform::RegisterWindowClass(
            L"LoopDriverTest", [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
                if (message == platform::WM_USER) {
                    ++received;
                    // A driver cannot be replaced under a running loop.
                    EXPECT_FALSE(platform::SetLoopDriver(std::make_unique<platform::HeadlessDriver>()));
                    // The nested loop ends when WM_USER + 1, posted right after this message, sets
                    // innerDone.
                    EXPECT_TRUE(platform::RunModalLoop([&] { return innerDone; }));
                } else if (message == platform::WM_USER + 1) {
                    innerDone = true;
                }
                return 0;
            }));
        const HWND window = platform::CreateMessageWindow(L"LoopDriverTest");

        const auto timer = platform::SetTimer(window, 1, 5000);
        {
            std::lock_guard guard(record->mutex);
            ASSERT_FALSE(record->deadlines.empty());
            ASSERT_TRUE(record->deadlines.back().has_value());
            // The reported delay may be below the full 5000 ms because some time has passed since
            // SetTimer.
            EXPECT_LE(*record->deadlines.back(), 5000ms);
        }
        platform::KillTimer(window, timer);
        {
            std::lock_guard guard(record->mutex);
            // With its only timer killed, the driver is told that no deadline is left.
            EXPECT_FALSE(record->deadlines.back().has_value());
        }

        std::thread([window] {
            EXPECT_TRUE(platform::PostMessage(window, platform::WM_USER, 0, 0));
            EXPECT_TRUE(platform::PostMessage(window, platform::WM_USER + 1, 0, 0));
        }).join();
        // Each of the two posts from the other thread wakes the driver at least once.
        EXPECT_GE(record->wakes.load(), 2);

        EXPECT_TRUE(platform::RunLoopUntil([&] { return innerDone; }, 10s));
        EXPECT_EQ(received, 1);
        EXPECT_EQ(record->runs.load(), 2);

        platform::DestroyWindow(window);
        platform::UnregisterWindowClass(L"LoopDriverTest");
    }).join();
}

}  // namespace
