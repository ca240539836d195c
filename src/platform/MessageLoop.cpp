/*
 * Maps the Win32-style window and timer calls onto the process-wide WindowRegistry, which gives
 * each handle its procedure and owning ThreadQueue, and onto those per-thread queues, which hold
 * posted messages, timers and the running loops. Calls limited to the owning thread pass through
 * OwnWindow. After any change to a timer, the owning queue's TimersChanged() is called so its
 * driver can re-arm for the new earliest deadline.
 */
#include "platform/MessageLoop.h"

#include "platform/LastError.h"
#include "platform/RegisteredMessages.h"
#include "platform/ThreadQueue.h"
#include "platform/WindowRegistry.h"

namespace platform {
namespace {

// The live window's info when the calling thread owns it; otherwise sets
// the last error (kInvalidWindowHandle or `foreignError`) and returns
// nullopt.
std::optional<WindowRegistry::WindowInfo> OwnWindow(HWND window, int foreignError)
{
    // An unknown or dead handle returns here, and this function stores no error of its own for it.
    std::optional<WindowRegistry::WindowInfo> info = WindowRegistry::Instance().Find(window);
    if (!info) {
        return std::nullopt;
    }
    // Ownership means the window's queue is the calling thread's queue, compared by pointer.
    if (info->owner.get() != ThreadQueue::CurrentIfAny()) {
        SetLastError(foreignError);
        return std::nullopt;
    }
    return info;
}

// Finishes a destruction that has begun, also when WM_DESTROY throws.
class DestroyCompletion {
public:
    DestroyCompletion(HWND window, ThreadQueue& owner) : window_(window), owner_(owner) {}
    // This runs on a normal return and during unwinding alike. Removing the registry entry first
    // makes IsWindow false and makes PostMessage refuse before the pending messages and timers are
    // swept. TimersChanged then lets the driver drop a deadline that belonged to this window.
    ~DestroyCompletion()
    {
        WindowRegistry::Instance().Remove(window_);
        owner_.RemoveMessagesFor(window_);
        owner_.Timers().RemoveWindow(window_);
        owner_.TimersChanged();
    }
    DestroyCompletion(const DestroyCompletion&) = delete;
    DestroyCompletion& operator=(const DestroyCompletion&) = delete;

private:
    HWND window_;
    ThreadQueue& owner_;
};

}  // namespace

bool RegisterWindowClass(const std::wstring& className, WindowProc procedure)
{
    return WindowRegistry::Instance().RegisterClass(className, std::move(procedure));
}

bool UnregisterWindowClass(const std::wstring& className)
{
    return WindowRegistry::Instance().UnregisterClass(className);
}

HWND CreateMessageWindow(const std::wstring& className)
{
    return WindowRegistry::Instance().Create(className, ThreadQueue::Current());
}

bool DestroyWindow(HWND window)
{
    const std::optional<WindowRegistry::WindowInfo> info = OwnWindow(window, error::kAccessDenied);
    // BeginDestroy fails for a window already being destroyed, so a second DestroyWindow, such as
    // one from the procedure's own WM_DESTROY handling, returns false instead of recursing.
    if (!info || !WindowRegistry::Instance().BeginDestroy(window)) {
        return false;
    }
    // It is built before the procedure call, so the window stays live, with its user data, during
    // WM_DESTROY and is still removed afterwards if the procedure throws.
    const DestroyCompletion completion(window, *info->owner);
    (*info->procedure)(window, WM_DESTROY, 0, 0);
    return true;
}

bool IsWindow(HWND window)
{
    return WindowRegistry::Instance().Find(window).has_value();
}

bool SetWindowUserData(HWND window, LONG_PTR value)
{
    return WindowRegistry::Instance().SetUserData(window, value);
}

LONG_PTR GetWindowUserData(HWND window)
{
    return WindowRegistry::Instance().GetUserData(window);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE) {
        DestroyWindow(window);
    }
    return 0;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const std::optional<WindowRegistry::WindowInfo> info = OwnWindow(window, error::kCallNotImplemented);
    if (!info) {
        return 0;
    }
    return (*info->procedure)(window, message, wParam, lParam);
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const std::optional<WindowRegistry::WindowInfo> info = WindowRegistry::Instance().Find(window);
    if (!info) {
        return false;
    }
    // Post can still refuse after Find succeeded, and that refusal is reported as a dead window.
    if (!info->owner->Post(Message{window, message, wParam, lParam})) {
        SetLastError(error::kInvalidWindowHandle);
        return false;
    }
    return true;
}

UINT RegisterWindowMessage(const std::wstring& name)
{
    return RegisteredMessages::Instance().Register(name);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TimerProc procedure)
{
    if (window == nullptr) {
        ThreadQueue& queue = *ThreadQueue::Current();
        // A thread timer ignores the id argument and the timer table picks a fresh one. A result
        // of 0 from it means the request was refused.
        const UINT_PTR fresh = queue.Timers().SetThreadTimer(elapse, std::move(procedure), queue.Now());
        if (fresh == 0) {
            SetLastError(error::kInvalidParameter);
            return 0;
        }
        queue.TimersChanged();
        return fresh;
    }
    const std::optional<WindowRegistry::WindowInfo> info = OwnWindow(window, error::kAccessDenied);
    if (!info) {
        return 0;
    }
    ThreadQueue& queue = *info->owner;
    queue.Timers().SetWindowTimer(window, id, elapse, std::move(procedure), queue.Now());
    queue.TimersChanged();
    // A window timer keeps the caller's id, but a zero id is reported as 1 so the result still
    // reads as success: SetTimer(w, 0, 100) returns 1.
    return id != 0 ? id : 1;
}

bool KillTimer(HWND window, UINT_PTR id)
{
    // A thread timer (window nullptr) is looked up in the caller's queue. A thread that has none
    // gets false with kInvalidParameter.
    ThreadQueue* queue = ThreadQueue::CurrentIfAny();
    if (window != nullptr) {
        const std::optional<WindowRegistry::WindowInfo> info = OwnWindow(window, error::kAccessDenied);
        if (!info) {
            return false;
        }
        queue = info->owner.get();
    }
    if (queue == nullptr || !queue->Timers().Kill(window, id)) {
        SetLastError(error::kInvalidParameter);
        return false;
    }
    queue->TimersChanged();
    return true;
}

void PostQuitMessage(int exitCode)
{
    ThreadQueue::Current()->PostQuit(exitCode);
}

int RunMessageLoop()
{
    return ThreadQueue::Current()->RunUntilQuit();
}

bool RunModalLoop(const std::function<bool()>& done)
{
    return ThreadQueue::Current()->RunModal(done);
}

bool RunLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    return ThreadQueue::Current()->RunUntil(condition, limit);
}

size_t PendingMessageCount(HWND window)
{
    // A thread without a queue has nothing pending, so the result is 0.
    ThreadQueue* queue = ThreadQueue::CurrentIfAny();
    return queue != nullptr ? queue->PendingMessageCount(window) : 0;
}

bool SetLoopDriver(std::unique_ptr<LoopDriver> driver)
{
    return ThreadQueue::Current()->SetDriver(std::move(driver));
}

}  // namespace platform
