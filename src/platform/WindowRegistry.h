#pragma once
// WindowRegistry: the process's window classes and live windows.
//
// Contract
// - A class is a name (compared as CaseFold does) and a window procedure.
//   RegisterClass fails (false, kClassAlreadyExists) for a name in use;
//   UnregisterClass fails with kCannotFindWindowClass for an unknown name
//   and with kClassHasWindows while a window of the class exists.
// - Create gives the window a handle that no earlier window had (a
//   process-wide counter; handles are never reused) and records the queue
//   of the thread that owns it. Its procedure is the class's procedure at
//   creation; unregistering the class later does not change it.
// - A window is live from Create to Remove. BeginDestroy marks it as being
//   destroyed (it stays live and keeps its user data while its WM_DESTROY
//   runs); a second BeginDestroy is refused.
// - Find and the user-data operations may be called from any thread;
//   results that depend on other threads (a window found live) may be
//   stale by the time the caller acts on them, so delivery checks again
//   (ProcedureFor). Lookups of dead or unknown handles report absence and
//   set the last error to kInvalidWindowHandle.
// - The registry lives until the process ends (it is never destroyed), so
//   threads that end during exit can still drop their windows.
// - Any thread; one lock, never held while a procedure runs or while a
//   queue's lock is taken.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/MessageTypes.h"

namespace platform {

class ThreadQueue;

class WindowRegistry {
public:
    struct WindowInfo {
        std::shared_ptr<ThreadQueue> owner;
        std::shared_ptr<const WindowProc> procedure;
        bool destroying = false;
    };

    static WindowRegistry& Instance();

    bool RegisterClass(const std::wstring& name, WindowProc procedure);
    bool UnregisterClass(const std::wstring& name);

    // nullptr with kCannotFindWindowClass when the class is unknown.
    HWND Create(const std::wstring& className, std::shared_ptr<ThreadQueue> owner);
    std::optional<WindowInfo> Find(HWND window) const;
    // The procedure of a live window that `owner` owns; null otherwise.
    std::shared_ptr<const WindowProc> ProcedureFor(HWND window, const ThreadQueue* owner) const;
    // True when the window was live and not already being destroyed.
    bool BeginDestroy(HWND window);
    void Remove(HWND window);
    // Forgets every window of `owner` (its thread has ended); no WM_DESTROY.
    void DropWindowsOf(const ThreadQueue* owner);

    bool SetUserData(HWND window, LONG_PTR value);
    // The user data of a live window; 0 with kInvalidWindowHandle otherwise.
    LONG_PTR GetUserData(HWND window) const;

private:
    struct WindowRecord {
        std::wstring classKey;
        WindowInfo info;
        LONG_PTR userData = 0;
    };

    WindowRegistry() = default;

    mutable std::mutex mutex_;
    std::unordered_map<std::wstring, std::shared_ptr<const WindowProc>> classes_;
    std::unordered_map<HWND, WindowRecord> windows_;
    uintptr_t lastHandle_ = 0;
};

}  // namespace platform
