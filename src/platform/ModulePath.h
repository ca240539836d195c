#pragma once
// ModulePath: where the running program is, as Windows names it.
//
// Contract
// - ModuleFileName() is the running executable (/proc/self/exe) as a
//   Windows path through the prefix's drives (ToWindowsPath(), usually
//   "Z:\..."), complete however long it is. Empty, with the errno value in
//   the last error, when the link cannot be read or no drive holds it.
// - Reads the link on every call; any thread.

#include <string>

namespace platform {

std::wstring ModuleFileName();

}  // namespace platform
