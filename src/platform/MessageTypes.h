#pragma once
// The vocabulary of the message loop: window handles, message words, the
// window and timer procedures, the message numbers, the error codes.
//
// Contract
// - HWND is an opaque handle. It is never dereferenced and never reused:
//   every window gets a number that no earlier window of the process had,
//   so a handle kept after its window was destroyed is detectably dead
//   (IsWindow false, PostMessage false). nullptr is "no window".
// - A WindowProc receives (window, message, wParam, lParam) and returns the
//   message's result. A TimerProc receives (window or nullptr, WM_TIMER,
//   timer id, tick count at the firing); its return is void.
// - The WM_ values are the Windows message numbers; registered messages
//   live in 0xC000-0xFFFF (RegisterWindowMessage).
// - Failures store codes of platform/LastError.h (kClassAlreadyExists,
//   kCannotFindWindowClass, kClassHasWindows, kInvalidWindowHandle,
//   kAccessDenied, kInvalidParameter, kCallNotImplemented).

#include <cstdint>
#include <functional>

namespace platform {

struct WindowHandleTag;
using HWND = WindowHandleTag*;

using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;

using WindowProc = std::function<LRESULT(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;
using TimerProc = std::function<void(HWND window, UINT message, UINT_PTR timerId, uint32_t tickCount)>;

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;

constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr UINT kLastRegisteredMessage = 0xFFFF;

// Timer periods are clamped into this range, as Windows does.
constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

}  // namespace platform
