#pragma once
// The case-insensitive key under which window class names and registered
// message names are compared, as Windows compares them.
//
// Contract
// - FoldCase(name) maps every character to its simple Unicode upper case
//   (the C.UTF-8 character tables, independent of the process locale), so
//   two names that differ only in letter case fold to the same key.
//   Characters without an upper case stay as they are. Where the C library
//   has no C.UTF-8 tables, only ASCII letters are folded.
// - EqualsIgnoreCase(a, b) is true when a and b fold to the same key; it
//   folds character by character and allocates nothing.
// - Never fails; any thread.

#include <string>
#include <string_view>

namespace platform {

std::wstring FoldCase(std::wstring_view name);
bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b);

}  // namespace platform
