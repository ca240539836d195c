#pragma once
// The case-insensitive key under which window class names and registered
// message names are compared, as Windows compares them.
//
// Contract
// - FoldCase(name) maps every character to its simple Unicode upper case
//   (the C.UTF-8 character tables, independent of the process locale), so
//   two names that differ only in letter case fold to the same key.
//   Characters without an upper case stay as they are.
// - Never fails; any thread.

#include <string>
#include <string_view>

namespace platform {

std::wstring FoldCase(std::wstring_view name);

}  // namespace platform
