#include "thread/CSimpleThread.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "platform/ThreadIds.h"
#include "platform/Utf.h"
#include "support/CapturedLog.h"
#include "support/TempDir.h"
#include "thread/CSingleton.h"

namespace {

// A gate that threads wait at until the test opens it. Held through a
// shared_ptr, so a thread left behind by a stop time-out may still use it.
class Gate {
public:
    void Open()
    {
        {
            std::lock_guard guard(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

    void Wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// State that a worker and the test share, alive as long as either needs it.
struct Shared {
    std::atomic<int> runs{0};
    std::atomic<uint32_t> runThreadId{0};
    std::atomic<bool> ended{false};
    Gate running;
    Gate mayReturn;
    Gate returned;
};

// Runs until stopRequested is set (or, with ignoreStop, until the gate
// opens), touching after its wait only the state it co-owns.
class Worker final : public CSimpleThread {
public:
    explicit Worker(bool ignoreStop) : ignoreStop_(ignoreStop), shared_(std::make_shared<Shared>()) {}
    ~Worker() override { StopThread(kInfinite); }

    std::shared_ptr<Shared> State() const { return shared_; }

protected:
    void Run() override
    {
        const std::shared_ptr<Shared> shared = shared_;
        const bool ignoreStop = ignoreStop_;
        ++shared->runs;
        shared->runThreadId = platform::CurrentThreadId();
        shared->running.Open();
        if (ignoreStop) {
            shared->mayReturn.Wait();
        } else {
            while (!stopRequested) {
                std::this_thread::yield();
            }
        }
        shared->ended = true;
        shared->returned.Open();
    }

private:
    const bool ignoreStop_;
    const std::shared_ptr<Shared> shared_;
};

// Returns on its own, at once.
class OneShot final : public CSimpleThread {
public:
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

protected:
    void Run() override
    {
        const std::shared_ptr<Shared> state = shared;
        ++state->runs;
        state->returned.Open();
    }
};

// Stops itself from inside Run; with a wait that would never end.
class SelfStopper final : public CSimpleThread {
public:
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::atomic<bool> stopResult{false};
    std::atomic<bool> hadThreadAfterStop{true};

protected:
    void Run() override
    {
        const std::shared_ptr<Shared> state = shared;
        stopResult = StopThread(kInfinite);
        hadThreadAfterStop = HasThread();
        state->returned.Open();
    }
};

TEST(CSimpleThread, StartingARunningThreadStartsNothingAndStopWaitsForRun)
{
    Worker worker(false);
    ASSERT_TRUE(worker.StartThread());
    const uint32_t id = worker.ThreadId();
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, platform::CurrentThreadId());
    EXPECT_TRUE(worker.HasThread());

    EXPECT_TRUE(worker.StartThread());
    EXPECT_EQ(worker.ThreadId(), id);

    EXPECT_TRUE(worker.StopThread(CSimpleThread::kInfinite));
    EXPECT_TRUE(worker.State()->ended);
    EXPECT_EQ(worker.State()->runs, 1);
    EXPECT_EQ(worker.State()->runThreadId, id);
    EXPECT_FALSE(worker.HasThread());
    EXPECT_EQ(worker.ThreadId(), 0u);
    EXPECT_FALSE(worker.DestroyThread(100));

    // Started again, stopRequested is clear again and a new Run begins.
    ASSERT_TRUE(worker.StartThread());
    EXPECT_TRUE(worker.StopThread(CSimpleThread::kInfinite));
    EXPECT_EQ(worker.State()->runs, 2);
}

TEST(CSimpleThread, AThreadThatEndedByItselfIsReleasedAndCanBeStartedAgain)
{
    OneShot thread;
    EXPECT_TRUE(thread.StopThread(100));  // no thread yet
    EXPECT_FALSE(thread.DestroyThread(100));

    ASSERT_TRUE(thread.StartThread());
    thread.shared->returned.Wait();
    // Run has returned; the thread may still be on its way out.
    while (thread.HasThread()) {
        std::this_thread::yield();
    }
    EXPECT_EQ(thread.ThreadId(), 0u);
    EXPECT_TRUE(thread.StopThread(100));
    EXPECT_FALSE(thread.DestroyThread(100));

    ASSERT_TRUE(thread.StartThread());
    EXPECT_TRUE(thread.StopThread(CSimpleThread::kInfinite));
    EXPECT_EQ(thread.shared->runs, 2);
}

TEST(CSimpleThread, StopThreadFromInsideRunDoesNotWait)
{
    SelfStopper thread;
    ASSERT_TRUE(thread.StartThread());
    thread.shared->returned.Wait();
    EXPECT_TRUE(thread.stopResult);
    EXPECT_FALSE(thread.hadThreadAfterStop);
    EXPECT_FALSE(thread.HasThread());
}

TEST(CSimpleThread, ARunThatOutlastsTheTimeOutIsLoggedAndLeftToFinish)
{
    CapturedLog log;

    std::shared_ptr<Shared> state;
    uint32_t id = 0;
    {
        Worker worker(true);
        state = worker.State();
        ASSERT_TRUE(worker.StartThread());
        id = worker.ThreadId();
        state->running.Wait();
        EXPECT_TRUE(worker.StopThread(20));
        EXPECT_FALSE(worker.HasThread());
        EXPECT_FALSE(state->ended);

        // The object is free again: a new thread can start.
        state->mayReturn.Open();
        ASSERT_TRUE(worker.StartThread());
    }  // the destructor stops the second thread
    state->returned.Wait();

    const std::wstring text = log.Text();
    const std::wstring expected = L"CSimpleThread::DestroyThread线程结束超时 tid:" + std::to_wstring(id) + L" \r\n";
    EXPECT_NE(text.find(expected), std::wstring::npos) << platform::WideToUtf8(text);
    EXPECT_NE(text.find(L"[ERRO]"), std::wstring::npos);
}

}  // namespace
