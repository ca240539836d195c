#pragma once
// The message loop: message-only windows, posted and sent messages,
// registered messages, thread and window timers, quit, nested loops. The
// Win32 calls the installer is written against, for Linux.
//
// Threads
// - Windows and timers belong to the thread that created them. Each thread
//   that creates windows, timers or runs a loop has its own queue; a
//   thread's messages and timers run only inside a loop on that thread
//   (RunMessageLoop, RunModalLoop, RunLoopUntil).
// - Any thread: PostMessage, IsWindow, the user data, RegisterWindowMessage,
//   RegisterWindowClass, UnregisterWindowClass.
// - The window's own thread: DestroyWindow, SendMessage, SetTimer and
//   KillTimer on that window. Other threads get false / 0 with
//   kAccessDenied (DestroyWindow, SetTimer, KillTimer) or kCallNotImplemented
//   (SendMessage: a call across threads would block on the other loop and is
//   refused instead).
// - Thread timers (window nullptr) belong to the calling thread.
//
// Results (every failure also sets platform::GetLastError)
// - RegisterWindowClass: true when registered; false for an empty name or
//   procedure (kInvalidParameter) or a name in use (kClassAlreadyExists).
//   Names are compared without regard to letter case.
//   UnregisterWindowClass: true when removed; false when unknown
//   (kCannotFindWindowClass) or while a window of it exists
//   (kClassHasWindows).
// - CreateMessageWindow: a new handle, never one an earlier window had;
//   nullptr with kCannotFindWindowClass. No creation message is sent.
// - DestroyWindow: sends WM_DESTROY to the procedure (the window is still
//   live, with its user data, during that call), then removes the window,
//   its pending messages and its timers; true. False with
//   kInvalidWindowHandle for a dead handle or a window already being
//   destroyed.
// - IsWindow: true from creation until DestroyWindow has removed it.
// - SetWindowUserData: true when stored; GetWindowUserData: the stored
//   value (0 after creation), 0 with kInvalidWindowHandle for a dead
//   window. One pointer-sized value per window.
// - DefWindowProc: destroys the window on WM_CLOSE; returns 0.
// - SendMessage: calls the procedure directly and returns its result; 0
//   with kInvalidWindowHandle for a dead window.
// - PostMessage: true when queued for the window; the procedure gets it
//   later in a loop of the window's thread, in posting order. False with
//   kInvalidWindowHandle for a destroyed or unknown window (so pending work
//   dies with its window). A message whose window is destroyed before its
//   turn is dropped.
// - RegisterWindowMessage: see RegisteredMessages (0xC000-0xFFFF; 0 on
//   failure).
// - SetTimer(nullptr, any, elapse, procedure): a thread timer; the requested
//   id is ignored and a fresh id returned (0 without a procedure, with
//   kInvalidParameter). SetTimer(window, id, elapse, procedure): a window
//   timer; re-setting an id replaces the timer; returns the id, or 1 for id
//   0 (non-zero means success); 0 with kInvalidWindowHandle for a dead
//   window. Elapse is clamped to 10..0x7FFFFFFF ms. A window timer with a
//   procedure calls it, without one it delivers WM_TIMER (wParam = id) to
//   the window procedure. A timer fires at most once per loop pass however
//   late it is: missed periods are not made up.
// - KillTimer: true when the timer existed; false with kInvalidParameter
//   for an unknown timer.
// - Timer time is the tick count (platform/Tick.h): a test that shifts the
//   tick forward makes timers due as if the time had passed.
// - PostQuitMessage(code): the calling thread's innermost loop ends once
//   the messages already posted have been handled. RunMessageLoop consumes
//   the quit and returns its code; RunModalLoop and RunLoopUntil end and
//   leave the quit pending for the loop outside them.
// - RunModalLoop(done): dispatches everything of this thread until done()
//   is true (true) or a quit is pending (false). done() is looked at after
//   every message and timer.
// - RunLoopUntil(condition, limit): the test helper; dispatches until
//   condition() holds (true), or `limit` of real time has passed or a quit
//   is pending (false). The condition is also looked at every few
//   milliseconds, so it may depend on other threads.
// - PendingMessageCount(window): messages posted to the window that the
//   calling thread's queue still holds.
// - SetLoopDriver: replaces the calling thread's driver (the headless one
//   by default); false while a loop runs on this thread or for null.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/LoopDriver.h"
#include "platform/MessageTypes.h"

namespace platform {

bool RegisterWindowClass(const std::wstring& className, WindowProc procedure);
bool UnregisterWindowClass(const std::wstring& className);
HWND CreateMessageWindow(const std::wstring& className);
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
bool SetWindowUserData(HWND window, LONG_PTR value);
LONG_PTR GetWindowUserData(HWND window);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
UINT RegisterWindowMessage(const std::wstring& name);

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TimerProc procedure = {});
bool KillTimer(HWND window, UINT_PTR id);

void PostQuitMessage(int exitCode);
int RunMessageLoop();
bool RunModalLoop(const std::function<bool()>& done);
bool RunLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

size_t PendingMessageCount(HWND window);
bool SetLoopDriver(std::unique_ptr<LoopDriver> driver);

}  // namespace platform
