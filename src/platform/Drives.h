#pragma once
// Drives: the drive letters of the Wine prefix and the space on them.
//
// Contract
// - A drive exists when its entry in <prefix>/dosdevices/ leads to a
//   folder (a dangling link is no drive). Every existing drive counts as a
//   fixed disk: Wine's other drive kinds do not occur in a prefix made for
//   this program.
// - LogicalDriveRoots() lists the roots of the existing drives in letter
//   order, each as a letter, a colon and a backslash ("C:\").
// - GetDriveType() of a root ("C:\", "C:" or "c:/"): Fixed for an existing
//   drive, NoRootDir for anything else (numbered as DRIVE_FIXED 3 and
//   DRIVE_NO_ROOT_DIR 1).
// - FreeBytesAvailable(path) is the space the caller may use on the file
//   system holding the folder the path names (statvfs f_bavail x f_frsize,
//   capped at the largest 64-bit value); nullopt with the errno value in
//   the last error when the path cannot be resolved or queried.
// - Stateless; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::Drives {

enum class DriveType { NoRootDir = 1, Fixed = 3 };

std::vector<std::wstring> LogicalDriveRoots();
DriveType GetDriveType(std::wstring_view root);
std::optional<uint64_t> FreeBytesAvailable(std::wstring_view path);

}  // namespace platform::Drives
