/*
 * Runs a message loop for each thread. Other threads Post into a locked deque and wake that
 * thread's LoopDriver, while the owning thread runs nested loop levels whose Done condition the
 * driver checks. Each level sits on levels_ for the length of its run. ProcessDue delivers only
 * the messages pending when it starts, then fires due timers, stopping early once the innermost
 * level is done, and then tells the driver how long until the next timer. A thread_local holder
 * creates the queue on the first Current() call and closes it when the thread exits.
 */
#include "platform/ThreadQueue.h"

#include <algorithm>
#include <utility>

#include "platform/HeadlessDriver.h"
#include "platform/Tick.h"
#include "platform/WindowRegistry.h"

namespace platform {
namespace {

// The condition of a RunUntil loop is looked at this often even when
// nothing is posted (it may depend on other threads).
constexpr std::chrono::milliseconds kRecheckInterval{5};

// Owns the calling thread's queue; at thread end closes it and forgets the
// thread's windows.
class CurrentQueueHolder {
public:
    CurrentQueueHolder() = default;
    CurrentQueueHolder(const CurrentQueueHolder&) = delete;
    CurrentQueueHolder& operator=(const CurrentQueueHolder&) = delete;
    ~CurrentQueueHolder()
    {
        // Closing first makes later Posts from other threads fail, and only then are the thread's
        // windows dropped from the registry.
        if (queue) {
            queue->Close();
            WindowRegistry::Instance().DropWindowsOf(queue.get());
        }
    }

    std::shared_ptr<ThreadQueue> queue;
};

thread_local CurrentQueueHolder t_current;

// Pops the innermost level when a loop returns, also by an exception.
class LevelGuard {
public:
    LevelGuard(std::vector<const LoopLevel*>& levels, const LoopLevel& level) : levels_(levels)
    {
        levels_.push_back(&level);
    }
    ~LevelGuard() { levels_.pop_back(); }
    LevelGuard(const LevelGuard&) = delete;
    LevelGuard& operator=(const LevelGuard&) = delete;

private:
    std::vector<const LoopLevel*>& levels_;
};

}  // namespace

ThreadQueue::ThreadQueue() : driver_(std::make_unique<HeadlessDriver>()), lastTick_(GetTickCount()) {}

ThreadQueue::~ThreadQueue() = default;

const std::shared_ptr<ThreadQueue>& ThreadQueue::Current()
{
    if (!t_current.queue) {
        t_current.queue = std::make_shared<ThreadQueue>();
    }
    return t_current.queue;
}

ThreadQueue* ThreadQueue::CurrentIfAny()
{
    return t_current.queue.get();
}

bool ThreadQueue::Post(const Message& message)
{
    std::lock_guard guard(mutex_);
    if (closed_) {
        return false;
    }
    messages_.push_back(message);
    driver_->Wake();
    return true;
}

void ThreadQueue::Close()
{
    // Declared before the guard, so the dropped messages are destroyed after the lock is released.
    std::deque<Message> dropped;
    std::lock_guard guard(mutex_);
    closed_ = true;
    dropped.swap(messages_);
}

void ThreadQueue::RemoveMessagesFor(HWND window)
{
    std::lock_guard guard(mutex_);
    std::erase_if(messages_, [window](const Message& m) { return m.window == window; });
}

size_t ThreadQueue::PendingMessageCount(HWND window) const
{
    std::lock_guard guard(mutex_);
    return static_cast<size_t>(
        std::count_if(messages_.begin(), messages_.end(), [window](const Message& m) { return m.window == window; }));
}

uint64_t ThreadQueue::Now()
{
    const uint32_t tick = GetTickCount();
    // The unsigned 32-bit difference survives the tick wrapping around: from 0xFFFFFFF0 to 0x10 it
    // adds 32 ms. The 64-bit clock itself does not wrap.
    clockMs_ += static_cast<uint32_t>(tick - lastTick_);
    lastTick_ = tick;
    return clockMs_;
}

void ThreadQueue::TimersChanged()
{
    driver_->NextTimerIn(TimeUntilNextTimer());
}

bool ThreadQueue::SetDriver(std::unique_ptr<LoopDriver> driver)
{
    // A driver cannot be replaced while a loop level is running on it.
    if (!driver || !levels_.empty()) {
        return false;
    }
    std::unique_ptr<LoopDriver> previous;  // destroyed after the unlock
    {
        std::lock_guard guard(mutex_);
        previous = std::exchange(driver_, std::move(driver));
        // Messages posted before the swap would otherwise wait until the next wake of the new
        // driver.
        if (!messages_.empty()) {
            driver_->Wake();
        }
    }
    TimersChanged();
    return true;
}

void ThreadQueue::PostQuit(int exitCode)
{
    quitPending_ = true;
    // A quit becomes deliverable only once the queue is empty, so messages posted before it are
    // delivered first.
    quitCode_ = exitCode;
    std::lock_guard guard(mutex_);
    driver_->Wake();
}

int ThreadQueue::RunUntilQuit()
{
    const LoopLevel level([this] { return QuitDeliverable(); }, std::nullopt);
    RunLevel(level);
    // Cleared so that the next loop does not end at once.
    quitPending_ = false;
    return quitCode_;
}

bool ThreadQueue::RunModal(const std::function<bool()>& done)
{
    // A pending quit also ends a modal loop but is not cleared, so the outer RunUntilQuit ends
    // too. The return value tells whether `done` was actually met.
    const LoopLevel level([this, &done] { return done() || QuitDeliverable(); }, std::nullopt);
    RunLevel(level);
    return done();
}

bool ThreadQueue::RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto giveUpAt = std::chrono::steady_clock::now() + limit;
    const LoopLevel level(
        [this, &condition, giveUpAt] {
            return condition() || QuitDeliverable() || std::chrono::steady_clock::now() >= giveUpAt;
        },
        std::min(limit, kRecheckInterval));
    RunLevel(level);
    return condition();
}

void ThreadQueue::RunLevel(const LoopLevel& level)
{
    const LevelGuard guard(levels_, level);
    driver_->Run(*this, level);
}

void ThreadQueue::ProcessDue()
{
    // The budget is fixed at the start, so messages posted by procedures during this pass wait for
    // the next one. With 3 pending and one posted during delivery, only 3 are delivered.
    for (size_t budget = PendingCount(); budget > 0; --budget) {
        if (InnermostDone()) {
            return;
        }
        const std::optional<Message> message = PopFront();
        if (!message) {
            // The queue can shrink meanwhile through RemoveMessagesFor or Close.
            break;
        }
        Deliver(*message);
    }
    const uint64_t now = Now();
    while (!InnermostDone()) {
        const std::optional<TimerSet::Firing> firing = timers_.PopDue(now);
        if (!firing) {
            break;
        }
        Fire(*firing);
    }
    TimersChanged();
}

std::optional<std::chrono::milliseconds> ThreadQueue::TimeUntilNextTimer()
{
    const std::optional<uint64_t> deadline = timers_.NextDeadline();
    if (!deadline) {
        return std::nullopt;
    }
    const uint64_t now = Now();
    // An overdue timer gives a wait of zero, never a negative one.
    const uint64_t wait = *deadline > now ? *deadline - now : 0;
    return std::chrono::milliseconds(static_cast<int64_t>(wait));
}

bool ThreadQueue::InnermostDone() const
{
    return !levels_.empty() && levels_.back()->Done();
}

bool ThreadQueue::QuitDeliverable() const
{
    return quitPending_ && PendingCount() == 0;
}

std::optional<Message> ThreadQueue::PopFront()
{
    std::lock_guard guard(mutex_);
    if (messages_.empty()) {
        return std::nullopt;
    }
    // The message is copied before pop_front destroys it.
    const Message front = messages_.front();
    messages_.pop_front();
    return front;
}

size_t ThreadQueue::PendingCount() const
{
    std::lock_guard guard(mutex_);
    return messages_.size();
}

void ThreadQueue::Deliver(const Message& message)
{
    const std::shared_ptr<const WindowProc> procedure =
        WindowRegistry::Instance().ProcedureFor(message.window, this);
    // A message whose window has no procedure for this queue is dropped.
    if (procedure) {
        (*procedure)(message.window, message.message, message.wParam, message.lParam);
    }
}

void ThreadQueue::Fire(const TimerSet::Firing& firing)
{
    if (firing.procedure) {
        // A timer with its own procedure gets the tick count as its last argument; otherwise
        // WM_TIMER goes to the window procedure with lParam 0.
        firing.procedure(firing.window, WM_TIMER, firing.id, GetTickCount());
        return;
    }
    Deliver(Message{firing.window, WM_TIMER, firing.id, 0});
}

}  // namespace platform
