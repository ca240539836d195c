#pragma once
// FileSystem: the file and folder operations of the Windows API, on Windows
// paths (or absolute native paths) resolved through the Wine prefix.
//
// Contract
// - Paths go through ToNativePath() (WinePrefix.h); a path it refuses fails
//   with kPathNotFound (kBadPathName for CreateDirectoryTree).
// - Windows semantics kept on purpose:
//   * the read-only attribute is the owner write bit. A read-only file
//     cannot be deleted or replaced by a move (kAccessDenied), for every
//     user including root; ClearReadOnly() lifts it.
//   * DeleteFile() does not delete folders (kAccessDenied); a symbolic
//     link is deleted itself, never its target.
//   * ListDirectory() reports a symbolic link as a file, never as a
//     folder, so a walk over a tree never leaves it through a link.
//   * MoveFileReplace() is a rename: it replaces a file at the destination
//     and fails between file systems (EXDEV), as a move without copying
//     fails between volumes on Windows.
// - Every bool result: true when the operation happened; false when not,
//   with the errno value in the last error (LastError.h). A nullopt result
//   means the same as false.
// - Stateless; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::FileSystem {

struct FileInfo {
    bool isDirectory = false;
    bool readOnly = false;
    uint64_t size = 0;           // 0 for a folder
    uint64_t lastWriteTime = 0;  // FILETIME: 100 ns units since 1601-01-01 UTC
};

struct DirEntry {
    std::wstring name;
    bool isDirectory = false;  // false for a symbolic link, whatever it points at
};

// True when a file or folder exists at the path (links followed).
bool Exists(std::wstring_view path);

// The attributes of what the path names (links followed).
std::optional<FileInfo> GetInfo(std::wstring_view path);

// Sets the owner write bit. True when the attribute is now clear.
bool ClearReadOnly(std::wstring_view path);

// Creates the folder and every missing folder above it. Result codes as
// SHCreateDirectoryExW: kSuccess; kAlreadyExists when something exists at
// the path already; kBadPathName for a path that is not a full path;
// kPathNotFound when the drive does not exist; otherwise the errno value of
// the failing level. The result is also stored in the last error.
int CreateDirectoryTree(std::wstring_view path);

bool DeleteFile(std::wstring_view path);
bool MoveFileReplace(std::wstring_view from, std::wstring_view to);

// Removes an empty folder.
bool RemoveDirectory(std::wstring_view path);

// The entries of a folder without "." and "..", in the order the system
// lists them.
std::optional<std::vector<DirEntry>> ListDirectory(std::wstring_view path);

}  // namespace platform::FileSystem
