#pragma once
// The debugger-output channel: on Linux, the process's standard error.
//
// Contract
// - OutputDebugString(text) writes text, converted to UTF-8, to file
//   descriptor 2 as it is (no newline is added). The bytes of one call go
//   out in one write where the kernel allows it, and retries continue a
//   partial write, so one call's text is never cut short by EINTR.
// - Failures (a closed or full standard error) are ignored.
// - Any thread; callers that need whole lines between threads serialise
//   their calls (the trace logger does, under its lock).

#include <string>

namespace platform {

void OutputDebugString(const std::wstring& text);

}  // namespace platform
