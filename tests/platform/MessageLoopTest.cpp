/*
 * Tests windows, their class registry and the per-thread message queue: destruction, posting and
 * sending across threads, quit codes and nested modal loops. The Windows fixture registers a
 * uniquely named class. Its procedure appends every call to received_, together with the calling
 * thread, whether the window was live and its user data, and then hands the message to handler_ if
 * one is set, or to DefWindowProc. The destructor destroys only the windows still alive before
 * unregistering the class, because a class that still has windows cannot be unregistered.
 */
#include "platform/MessageLoop.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LastError.h"
#include "platform/ThreadIds.h"

namespace {

using namespace std::chrono_literals;
using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::WPARAM;

constexpr auto kLimit = 10s;

// One recorded procedure call. liveDuringCall and userData are read inside the call, so a test can
// show that WM_DESTROY runs while the handle is still valid.
struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    uint32_t threadId;
    bool liveDuringCall;
    platform::LONG_PTR userData;
};

// A window class of its own per test, whose procedure records every message
// and can be given a handler for one message.
class Windows : public ::testing::Test {
protected:
    // The counter gives each test a class name of its own, e.g. LoopTest4.
    Windows() : className_(L"LoopTest" + std::to_wstring(++classCounter_))
    {
        EXPECT_TRUE(platform::RegisterWindowClass(
            className_, [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                received_.push_back(Received{window, message, wParam, lParam, platform::CurrentThreadId(),
                                             platform::IsWindow(window), platform::GetWindowUserData(window)});
                if (handler_) {
                    return handler_(window, message, wParam, lParam);
                }
                return platform::DefWindowProc(window, message, wParam, lParam);
            }));
    }

    // Tests destroy some windows themselves, and DestroyWindow on a dead handle fails, so only
    // live ones are destroyed here.
    ~Windows() override
    {
        for (HWND window : created_) {
            if (platform::IsWindow(window)) {
                platform::DestroyWindow(window);
            }
        }
        platform::UnregisterWindowClass(className_);
    }

    HWND Create()
    {
        const HWND window = platform::CreateMessageWindow(className_);
        created_.push_back(window);
        return window;
    }

    std::vector<UINT> MessagesOf(HWND window) const
    {
        std::vector<UINT> messages;
        for (const Received& r : received_) {
            if (r.window == window) {
                messages.push_back(r.message);
            }
        }
        return messages;
    }

    // Posts a marker to `window` and runs the loop until it has arrived, so
    // that everything posted before it has been dispatched.
    void Drain(HWND window)
    {
        // One name always yields one number, so every Drain looks for the same marker.
        const UINT marker = platform::RegisterWindowMessage(L"LoopTest.Drain");
        // Only messages recorded after this index count, so a marker from an earlier Drain is not
        // mistaken for this one.
        const size_t before = received_.size();
        ASSERT_TRUE(platform::PostMessage(window, marker, 0, 0));
        ASSERT_TRUE(platform::RunLoopUntil(
            [&] {
                for (size_t i = before; i < received_.size(); ++i) {
                    if (received_[i].message == marker) {
                        return true;
                    }
                }
                return false;
            },
            kLimit));
    }

    static inline int classCounter_ = 0;
    std::wstring className_;
    std::vector<Received> received_;
    std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> handler_;
    std::vector<HWND> created_;
};

TEST_F(Windows, DestroyWindowSendsWmDestroyWhileLiveThenTheHandleIsDeadForGood)
{
    const HWND window = Create();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(platform::IsWindow(window));
    EXPECT_EQ(platform::GetWindowUserData(window), 0);
    ASSERT_TRUE(platform::SetWindowUserData(window, 0x1234));
    EXPECT_EQ(platform::GetWindowUserData(window), 0x1234);

    // WM_DESTROY is the only message sent, and during that call the window is still live and keeps
    // its user data.
    ASSERT_TRUE(platform::DestroyWindow(window));
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].message, platform::WM_DESTROY);
    EXPECT_TRUE(received_[0].liveDuringCall);
    EXPECT_EQ(received_[0].userData, 0x1234);

    EXPECT_FALSE(platform::IsWindow(window));
    platform::SetLastError(0);
    // A dead window reads as user data 0 and sets kInvalidWindowHandle, so only the last error
    // tells it apart from a live window whose data is 0.
    EXPECT_EQ(platform::GetWindowUserData(window), 0);
    EXPECT_EQ(platform::GetLastError(), platform::error::kInvalidWindowHandle);
    EXPECT_FALSE(platform::SetWindowUserData(window, 1));
    EXPECT_FALSE(platform::DestroyWindow(window));
    EXPECT_EQ(platform::GetLastError(), platform::error::kInvalidWindowHandle);

    // Later windows never get the dead handle back.
    for (int i = 0; i < 50; ++i) {
        const HWND later = Create();
        EXPECT_NE(later, window);
        platform::DestroyWindow(later);
    }
}

TEST_F(Windows, ClassRegistrationRules)
{
    struct Case {
        const char* what;
        std::function<bool()> call;
        int error;
    };
    // substr(8) drops the eight characters of LoopTest, giving e.g. LOOPTEST4 for LoopTest4.
    const std::wstring upper = L"LOOPTEST" + className_.substr(8);
    const std::vector<Case> failures = {
        {"same name again", [&] { return platform::RegisterWindowClass(className_, platform::DefWindowProc); },
         platform::error::kClassAlreadyExists},
        {"name in other case", [&] { return platform::RegisterWindowClass(upper, platform::DefWindowProc); },
         platform::error::kClassAlreadyExists},
        {"empty name", [] { return platform::RegisterWindowClass(L"", platform::DefWindowProc); },
         platform::error::kInvalidParameter},
        {"no procedure", [] { return platform::RegisterWindowClass(L"LoopTest.NoProc", nullptr); },
         platform::error::kInvalidParameter},
        {"create of unknown class", [] { return platform::CreateMessageWindow(L"LoopTest.Unknown") != nullptr; },
         platform::error::kCannotFindWindowClass},
        {"unregister unknown class", [] { return platform::UnregisterWindowClass(L"LoopTest.Unknown"); },
         platform::error::kCannotFindWindowClass},
    };
    // The last error is cleared before each call so that a stale code cannot satisfy the check.
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        platform::SetLastError(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(platform::GetLastError(), c.error);
    }

    // A class in use cannot go; once its windows are gone it can, and a
    // window created through the other-case name belongs to it.
    const HWND window = platform::CreateMessageWindow(upper);
    ASSERT_NE(window, nullptr);
    created_.push_back(window);
    // Unregistering by the original-case name is refused while a window made through the
    // upper-case name is alive.
    EXPECT_FALSE(platform::UnregisterWindowClass(className_));
    EXPECT_EQ(platform::GetLastError(), platform::error::kClassHasWindows);
    platform::DestroyWindow(window);
    // Once the window is gone, unregistering by the upper-case name succeeds and the original name
    // is free to register again.
    EXPECT_TRUE(platform::UnregisterWindowClass(upper));
    EXPECT_TRUE(platform::RegisterWindowClass(className_, platform::DefWindowProc));
}

TEST_F(Windows, PostsFromManyThreadsArriveOnTheOwningThreadInEachPostersOrder)
{
    const HWND window = Create();
    // 4 posters of 200 messages each make 800. wParam carries the poster's index and lParam its
    // sequence number.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([window, t] {
            for (int i = 0; i < kPerThread; ++i) {
                EXPECT_TRUE(platform::PostMessage(window, platform::WM_USER + 1, static_cast<WPARAM>(t), i));
            }
        });
    }
    // The loop runs before the posters are joined, so it dispatches while they are still posting.
    ASSERT_TRUE(platform::RunLoopUntil([&] { return received_.size() == kThreads * kPerThread; }, kLimit));
    for (std::thread& poster : posters) {
        poster.join();
    }

    // next[t] is the lParam expected next from poster t. Every message must carry exactly that
    // value, which proves each poster's order survives however the posters interleave.
    std::vector<LPARAM> next(kThreads, 0);
    for (const Received& r : received_) {
        EXPECT_EQ(r.threadId, platform::CurrentThreadId());
        ASSERT_LT(r.wParam, static_cast<WPARAM>(kThreads));
        EXPECT_EQ(r.lParam, next[r.wParam]++);
    }
}

TEST_F(Windows, PendingMessagesDieWithTheirWindowAndLaterPostsFail)
{
    const HWND window = Create();
    const HWND other = Create();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(platform::PostMessage(window, platform::WM_USER, 0, i));
    }
    // Three posts are pending, and destroying the window discards them, so the count drops to 0.
    EXPECT_EQ(platform::PendingMessageCount(window), 3u);
    ASSERT_TRUE(platform::DestroyWindow(window));
    EXPECT_EQ(platform::PendingMessageCount(window), 0u);

    platform::SetLastError(0);
    EXPECT_FALSE(platform::PostMessage(window, platform::WM_USER, 0, 0));
    EXPECT_EQ(platform::GetLastError(), platform::error::kInvalidWindowHandle);
    // From another thread the answer is the same.
    std::thread([window] {
        EXPECT_FALSE(platform::PostMessage(window, platform::WM_USER, 0, 0));
        EXPECT_EQ(platform::GetLastError(), platform::error::kInvalidWindowHandle);
    }).join();
    // A handle value that no window was created with is rejected as well.
    EXPECT_FALSE(platform::PostMessage(reinterpret_cast<HWND>(uintptr_t{0x7fffffff}), platform::WM_USER, 0, 0));

    // Draining through the other window runs the loop. Had any of the three posts survived, it
    // would show up after WM_DESTROY.
    Drain(other);
    EXPECT_EQ(MessagesOf(window), std::vector<UINT>{platform::WM_DESTROY});
}

TEST_F(Windows, MessagesPostedWhileWmDestroyRunsAreDropped)
{
    const HWND window = Create();
    const HWND other = Create();
    // From inside WM_DESTROY the handler posts to the dying window and tries to destroy it a
    // second time.
    handler_ = [](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == platform::WM_DESTROY) {
            EXPECT_TRUE(platform::PostMessage(w, platform::WM_USER, 0, 0));
            EXPECT_FALSE(platform::DestroyWindow(w));  // refused while the first one runs
        }
        return platform::DefWindowProc(w, message, wParam, lParam);
    };
    ASSERT_TRUE(platform::DestroyWindow(window));
    // Cleared so the handler does not run when the fixture destructor destroys other.
    handler_ = nullptr;
    Drain(other);
    EXPECT_EQ(MessagesOf(window), std::vector<UINT>{platform::WM_DESTROY});
}

TEST_F(Windows, WmCloseThroughDefWindowProcDestroysTheWindow)
{
    const HWND window = Create();
    // DefWindowProc turns WM_CLOSE into a destroy, so the window dies while the loop runs and
    // WM_DESTROY follows WM_CLOSE.
    ASSERT_TRUE(platform::PostMessage(window, platform::WM_CLOSE, 0, 0));
    ASSERT_TRUE(platform::RunLoopUntil([&] { return !platform::IsWindow(window); }, kLimit));
    EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{platform::WM_CLOSE, platform::WM_DESTROY}));
}

TEST_F(Windows, SendMessageCallsDirectlyOnTheOwningThreadOnly)
{
    const HWND window = Create();
    handler_ = [](HWND, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return static_cast<LRESULT>(wParam) + lParam;
    };
    // On the owning thread the procedure is called directly, and its result, 40 + 2, is returned.
    EXPECT_EQ(platform::SendMessage(window, platform::WM_USER, 40, 2), 42);
    ASSERT_EQ(received_.size(), 1u);

    // From a foreign thread, SendMessage returns 0 with kCallNotImplemented, and destroying the
    // window or setting a timer on it is refused with kAccessDenied. None of these reach the
    // procedure, so received_ keeps its single entry.
    std::thread([window] {
        platform::SetLastError(0);
        EXPECT_EQ(platform::SendMessage(window, platform::WM_USER, 1, 1), 0);
        EXPECT_EQ(platform::GetLastError(), platform::error::kCallNotImplemented);
        EXPECT_FALSE(platform::DestroyWindow(window));
        EXPECT_EQ(platform::GetLastError(), platform::error::kAccessDenied);
        EXPECT_EQ(platform::SetTimer(window, 1, 10), 0u);
        EXPECT_EQ(platform::GetLastError(), platform::error::kAccessDenied);
    }).join();
    EXPECT_EQ(received_.size(), 1u);
    EXPECT_TRUE(platform::IsWindow(window));

    platform::DestroyWindow(window);
    platform::SetLastError(0);
    EXPECT_EQ(platform::SendMessage(window, platform::WM_USER, 1, 1), 0);
    EXPECT_EQ(platform::GetLastError(), platform::error::kInvalidWindowHandle);
}

TEST_F(Windows, WindowsOfAnEndedThreadAreGone)
{
    HWND window = nullptr;
    // The window belongs to this short-lived thread. When the thread ends the window is gone, and
    // its pending post is never dispatched.
    std::thread([&] {
        window = Create();
        EXPECT_TRUE(platform::PostMessage(window, platform::WM_USER, 0, 0));
    }).join();
    EXPECT_FALSE(platform::IsWindow(window));
    EXPECT_FALSE(platform::PostMessage(window, platform::WM_USER, 0, 0));
    EXPECT_TRUE(received_.empty());
}

TEST(RegisterWindowMessage, OneNumberPerNameWhateverTheCase)
{
    // Registered numbers fall within a reserved range, and names compare without regard to case,
    // non-ASCII letters included.
    const UINT fired = platform::RegisterWindowMessage(L"com.norva.LoopTest.Fired");
    EXPECT_GE(fired, platform::kFirstRegisteredMessage);
    EXPECT_LE(fired, platform::kLastRegisteredMessage);
    EXPECT_EQ(platform::RegisterWindowMessage(L"com.norva.LoopTest.Fired"), fired);
    EXPECT_EQ(platform::RegisterWindowMessage(L"COM.NORVA.looptest.FIRED"), fired);
    EXPECT_EQ(platform::RegisterWindowMessage(L"LoopTest.Ärger.Ωmega"), platform::RegisterWindowMessage(L"looptest.äRGER.ωMEGA"));
    EXPECT_NE(platform::RegisterWindowMessage(L"com.norva.LoopTest.Other"), fired);

    // The same number from another thread.
    UINT fromThread = 0;
    std::thread([&] { fromThread = platform::RegisterWindowMessage(L"com.norva.looptest.fired"); }).join();
    EXPECT_EQ(fromThread, fired);

    // An empty name and a 256-character name are refused; a 255-character name is still accepted.
    for (const std::wstring& bad : {std::wstring(), std::wstring(256, L'x')}) {
        platform::SetLastError(0);
        EXPECT_EQ(platform::RegisterWindowMessage(bad), 0u);
        EXPECT_EQ(platform::GetLastError(), platform::error::kInvalidParameter);
    }
    EXPECT_NE(platform::RegisterWindowMessage(std::wstring(255, L'x')), 0u);
}

TEST_F(Windows, QuitEndsTheLoopWithItsCodeAfterWhatWasPostedBefore)
{
    const HWND window = Create();
    ASSERT_TRUE(platform::PostMessage(window, platform::WM_USER, 0, 1));
    ASSERT_TRUE(platform::PostMessage(window, platform::WM_USER, 0, 2));
    handler_ = [](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
        if (message == platform::WM_USER && lParam == 1) {
            // The quit is posted while the first message is handled, yet the second message,
            // posted earlier, is still dispatched before the loop returns 7.
            platform::PostQuitMessage(7);
        }
        return 0;
    };
    EXPECT_EQ(platform::RunMessageLoop(), 7);
    EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{platform::WM_USER, platform::WM_USER}));

    // The quit was consumed: the next loop runs until its own quit.
    ASSERT_TRUE(platform::PostMessage(window, platform::WM_USER, 0, 1));
    handler_ = [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == platform::WM_USER) {
            platform::PostQuitMessage(-3);
        }
        return 0;
    };
    // The loop returns -3, showing that code 7 was not left behind.
    EXPECT_EQ(platform::RunMessageLoop(), -3);
}

TEST_F(Windows, NestedModalLoopKeepsDispatchingAndLeavesAQuitForTheOuterLoop)
{
    const HWND owner = Create();
    const HWND box = Create();
    bool boxClosed = false;
    std::vector<std::string> events;
    // Inside the owner's WM_USER the handler runs two modal loops, and events records the order of
    // the nested dispatches.
    handler_ = [&](HWND w, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (w == owner && message == platform::WM_USER) {
            // The modal run: the owner's messages and timers keep arriving.
            events.push_back("modal begins");
            EXPECT_TRUE(platform::PostMessage(owner, platform::WM_USER + 1, 0, 0));
            EXPECT_NE(platform::SetTimer(owner, 9, 10), 0u);
            // Ends once the box's WM_CLOSE sets boxClosed, after the owner's posted message and
            // timer have been handled inside it. The box's WM_USER + 2 and the quit are still
            // queued at that point.
            EXPECT_TRUE(platform::RunModalLoop([&] { return boxClosed; }));
            events.push_back("modal returned");
            // The second modal run ends through a quit and leaves it pending.
            EXPECT_FALSE(platform::RunModalLoop([] { return false; }));
            events.push_back("second modal ended by quit");
        } else if (w == owner && message == platform::WM_USER + 1) {
            events.push_back("owner message in modal");
        } else if (w == owner && message == platform::WM_TIMER) {
            events.push_back("owner timer in modal");
            // Killed here so the timer fires only once.
            platform::KillTimer(owner, 9);
            EXPECT_TRUE(platform::PostMessage(box, platform::WM_CLOSE, 0, 0));
        } else if (w == box && message == platform::WM_CLOSE) {
            boxClosed = true;
            events.push_back("box closed");
            EXPECT_TRUE(platform::PostMessage(box, platform::WM_USER + 2, 0, 0));
            platform::PostQuitMessage(5);
        } else if (w == box && message == platform::WM_USER + 2) {
            events.push_back("after quit");
        }
        return 0;
    };
    ASSERT_TRUE(platform::PostMessage(owner, platform::WM_USER, 0, 0));
    // The outer loop returns the code of the quit that the second modal loop left pending.
    EXPECT_EQ(platform::RunMessageLoop(), 5);
    EXPECT_EQ(events, (std::vector<std::string>{"modal begins", "owner message in modal", "owner timer in modal",
                                                "box closed", "modal returned", "after quit",
                                                "second modal ended by quit"}));
}

TEST(RunLoopUntil, ReportsWhetherTheConditionHeldOrTheLimitPassed)
{
    // A condition that never holds runs until the 20 ms limit and yields false.
    EXPECT_FALSE(platform::RunLoopUntil([] { return false; }, 20ms));

    // A condition that only another thread changes, with nothing posted.
    std::atomic<bool> flag{false};
    std::thread setter([&] { flag = true; });
    // Nothing is posted, so the loop must notice the flag change without any message arriving.
    EXPECT_TRUE(platform::RunLoopUntil([&] { return flag.load(); }, kLimit));
    setter.join();

    // A pending quit ends it too, and stays pending.
    platform::PostQuitMessage(11);
    // The pending quit ends RunLoopUntil with false and stays queued for RunMessageLoop, which
    // returns 11.
    EXPECT_FALSE(platform::RunLoopUntil([] { return false; }, kLimit));
    EXPECT_EQ(platform::RunMessageLoop(), 11);
}

}  // namespace
