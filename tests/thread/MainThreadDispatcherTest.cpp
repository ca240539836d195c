/*
 * Tests MainThreadDispatcher with the test thread as its main thread and a fake clock that each
 * task moves forward. Tasks are plain functions that append to the global Journal. The fixture
 * calls Init and UnInit around each test, counts the wake-up messages queued on the dispatcher
 * window, and can handle one wake-up at once through SendMessage. The tests check that a burst of
 * posts costs one wake-up, that tasks run in order within a time slice, and that UnInit discards
 * queued tasks.
 */
#include "thread/MainThreadDispatcher.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/MessageLoop.h"
#include "platform/ThreadIds.h"
#include "thread/MainThreadTask.h"

namespace {

using namespace std::chrono_literals;

// Upper bound for every RunLoopUntil, so a test whose tasks never run fails instead of hanging.
constexpr auto kLimit = 10s;

// What the tasks of a test did, in order, and on which thread.
struct Journal {
    std::vector<int> ran;
    std::vector<uint32_t> threads;
    // Value the fake clock returns, in seconds.
    double clock = 0;
    // Added to `clock` by every Record, as if the task took that long to run.
    double advancePerTask = 0;
};

// Tasks carry no context pointer, so they reach the fixture's journal through this global.
Journal* g_journal = nullptr;

// The unused second parameter gives the task the two-argument shape that PostToMainThread carries.
void Record(int value, int)
{
    g_journal->ran.push_back(value);
    g_journal->threads.push_back(platform::CurrentThreadId());
    g_journal->clock += g_journal->advancePerTask;
}

void PostRecord(int value)
{
    PostToMainThread(&Record, value, 0);
}

// Posts `value + 100` from inside a task.
void RecordAndPostAnother(int value, int)
{
    Record(value, 0);
    PostRecord(value + 100);
}

// Knows when it is deleted.
class Tracked : public CRefThreadSafeBase<Tracked> {
public:
    explicit Tracked(int& deletions) : deletions_(deletions) {}

private:
    friend class CRefThreadSafeBase<Tracked>;
    ~Tracked() { ++deletions_; }
    int& deletions_;
};

void RecordTracked(const CRefPtr<Tracked>&, int value)
{
    Record(value, 0);
}

// The dispatcher on the test thread, with a clock the test moves.
class Dispatcher : public ::testing::Test {
protected:
    Dispatcher()
    {
        g_journal = &journal_;
        // The clock is set before Init and reset with an empty function after UnInit.
        MainThreadDispatcher::SetClockForTest([this] { return journal_.clock; });
        MainThreadDispatcher::Init();
    }

    ~Dispatcher() override
    {
        // UnInit runs first, so no queued task can run after g_journal is cleared.
        MainThreadDispatcher::UnInit();
        MainThreadDispatcher::SetClockForTest({});
        g_journal = nullptr;
    }

    // Each message pending on the dispatcher window is one wake-up.
    static size_t PendingWakeUps() { return platform::PendingMessageCount(MainThreadDispatcher::Window()); }

    // One wake-up handled now, as the window procedure handles it.
    static void DispatchOnce()
    {
        // SendMessage handles the message before it returns, so the tasks of one slice have run
        // when this call returns.
        platform::SendMessage(MainThreadDispatcher::Window(), MainThreadDispatcher::FiredMessage(), 0, 0);
    }

    bool RunUntilRan(size_t count)
    {
        // Returns whether `count` tasks ran before kLimit, which the tests assert on.
        return platform::RunLoopUntil([&] { return journal_.ran.size() >= count; }, kLimit);
    }

    Journal journal_;
};

TEST_F(Dispatcher, ABurstOfPostsFromAWorkerCostsOneWakeUpAndRunsInOrderOnTheMainThread)
{
    std::thread([] {
        PostRecord(1);
        PostRecord(2);
        PostRecord(3);
    }).join();
    EXPECT_TRUE(journal_.ran.empty());
    // Only the first of the three posts found the queue empty and sent a wake-up.
    EXPECT_EQ(PendingWakeUps(), 1u);

    ASSERT_TRUE(RunUntilRan(3));
    EXPECT_EQ(journal_.ran, (std::vector<int>{1, 2, 3}));
    for (uint32_t thread : journal_.threads) {
        EXPECT_EQ(thread, platform::CurrentThreadId());
    }
}

TEST_F(Dispatcher, AWakeUpThatFindsTheQueueEmptyDoesNothing)
{
    DispatchOnce();
    EXPECT_TRUE(journal_.ran.empty());
    EXPECT_EQ(PendingWakeUps(), 0u);
}

TEST_F(Dispatcher, ATaskPostedByATaskRunsInTheSameSliceWhileTimeIsLeft)
{
    // The clock does not move, so the slice never runs out and the inner post runs in the same
    // dispatch.
    PostToMainThread(&RecordAndPostAnother, 1, 0);
    DispatchOnce();
    EXPECT_EQ(journal_.ran, (std::vector<int>{1, 101}));
    // The inner post found the queue empty and sent a wake-up of its own;
    // handled later, it finds nothing.
    ASSERT_TRUE(RunUntilRan(2));
    // Drains the leftover wake-up to show it runs nothing.
    platform::RunLoopUntil([] { return PendingWakeUps() == 0; }, kLimit);
    EXPECT_EQ(journal_.ran.size(), 2u);
}

TEST_F(Dispatcher, ATaskPostedByATaskWaitsForTheNextWakeUpOnceTheSliceIsUsed)
{
    // After one task the clock stands at 0.06 s, which ends the slice.
    journal_.advancePerTask = 0.06;
    PostToMainThread(&RecordAndPostAnother, 1, 0);
    DispatchOnce();
    EXPECT_EQ(journal_.ran, (std::vector<int>{1}));
    ASSERT_TRUE(RunUntilRan(2));
    EXPECT_EQ(journal_.ran, (std::vector<int>{1, 101}));
}

TEST_F(Dispatcher, ThirtyMillisecondTasksRunTwoPerSlice)
{
    // With 0.03 s per task: after task 1 the clock is at 0.03 and the slice goes on; after task 2
    // it is at 0.06 and the slice ends, so tasks 3 to 5 wait.
    journal_.advancePerTask = 0.03;
    for (int i = 1; i <= 5; ++i) {
        PostRecord(i);
    }
    EXPECT_EQ(PendingWakeUps(), 1u);

    DispatchOnce();
    EXPECT_EQ(journal_.ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(PendingWakeUps(), 2u);  // the first post's and the slice's own

    ASSERT_TRUE(RunUntilRan(5));
    EXPECT_EQ(journal_.ran, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(Dispatcher, UnInitDiscardsQueuedTasksUnrunAndReleasesThem)
{
    int deletions = 0;
    PostToMainThread(&RecordTracked, CRefPtr<Tracked>(new Tracked(deletions)), 1);
    PostToMainThread(&RecordTracked, CRefPtr<Tracked>(new Tracked(deletions)), 2);
    EXPECT_EQ(deletions, 0);
    MainThreadDispatcher::UnInit();
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(MainThreadDispatcher::Window(), nullptr);
    // Lets the loop deliver any stray wake-up for 20 ms; the predicate never stops it early.
    platform::RunLoopUntil([] { return false; }, 20ms);
    EXPECT_TRUE(journal_.ran.empty());
}

TEST_F(Dispatcher, TasksPostedAfterUnInitNeverRunEvenAfterANewInit)
{
    MainThreadDispatcher::UnInit();
    int deletions = 0;
    // Posted from a worker after UnInit: the task and its Tracked reference are kept but not run.
    std::thread([&deletions] { PostToMainThread(&RecordTracked, CRefPtr<Tracked>(new Tracked(deletions)), 1); })
        .join();
    EXPECT_EQ(deletions, 0);  // kept, unrun

    MainThreadDispatcher::Init();
    EXPECT_EQ(deletions, 1);  // discarded by the new start
    PostRecord(2);
    ASSERT_TRUE(RunUntilRan(1));
    EXPECT_EQ(journal_.ran, (std::vector<int>{2}));
}

// Needs a process in which the dispatcher was never started: the death
// test machinery runs the body in a freshly started copy of this program.
TEST(DispatcherStart, TasksPostedBeforeTheFirstInitRunOnceItComes)
{
    // In the threadsafe style the child re-executes this program, so the body starts in a process
    // where Init was never called.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Journal journal;
            g_journal = &journal;
            std::thread([] {
                PostRecord(1);
                PostRecord(2);
            }).join();
            MainThreadDispatcher::Init();
            PostRecord(3);
            const bool ran = platform::RunLoopUntil([&] { return journal.ran.size() == 3; }, kLimit);
            MainThreadDispatcher::UnInit();
            std::exit(ran && journal.ran == std::vector<int>{1, 2, 3} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Dispatcher, ATaskKeepsWhatItReportsOnAliveUntilItHasRun)
{
    int deletions = 0;
    {
        // The test's own reference ends with this scope, so afterwards only the queued task keeps
        // the object alive.
        const CRefPtr<Tracked> transfer(new Tracked(deletions));
        PostToMainThread(&RecordTracked, transfer, 7);
    }
    EXPECT_EQ(deletions, 0);
    ASSERT_TRUE(RunUntilRan(1));
    EXPECT_EQ(deletions, 1);
}

}  // namespace
