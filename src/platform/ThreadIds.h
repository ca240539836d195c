#pragma once
// Identifiers of the calling thread and process, as the log lines print them.
//
// Contract
// - CurrentThreadId() is the kernel's thread id (gettid): unique among the
//   live threads of the machine, stable for the thread's life, and equal to
//   CurrentProcessId() on the process's first thread.
// - CurrentProcessId() is getpid().
// - Never fail; any thread.

#include <cstdint>

namespace platform {

uint32_t CurrentThreadId();
uint32_t CurrentProcessId();

}  // namespace platform
