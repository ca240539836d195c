#pragma once
// FileUtils: the folder, file and path helpers of the installer's flows, on
// Windows paths (drive letter, colon, backslashes) resolved through the Wine
// prefix (platform/WinePrefix.h).
//
// Contract
// - No function throws. Results as stated per function; the only log line
//   is the error "CreateDir：%s ret：%d".
// - Path texts (NormalizePath, GetParentDir, GetFileName, IsValidInstallPath)
//   are pure text work and touch no file.
// - Windows file rules hold (platform/FileSystem.h): a read-only file
//   (owner write bit clear) is neither deleted nor replaced until
//   ClearReadOnly; DeleteFile does not delete folders; links are never
//   followed out of a tree that DeleteDirectory walks.
// - Any thread. MoveFileWithRetry sleeps on the calling thread between its
//   attempts; the sleep can be replaced for tests.

#include <cstdint>
#include <functional>
#include <string>

namespace FileUtils {

// True when the folder exists or was created with all missing levels.
// False when it could not be created (logged as an error with the path and
// the result code).
bool CreateDir(const std::wstring& path);

// Creates (or truncates) an empty file, creating its folder first. True
// when the file now exists empty; false when it could not be created.
bool CreateBlankFile(const std::wstring& path);

// True when nothing is at the path any more (it was absent, or one delete
// removed it); false when the delete failed (a folder, a read-only file).
bool DeleteFileIfExists(const std::wstring& path);

// Moves source onto destination, replacing a file there, in up to
// retries + 1 attempts; after each failed attempt i (from 0), when retries
// is not 0, it sleeps 1 + 100 * i milliseconds. True when moved; false
// when the source does not exist or every attempt failed.
bool MoveFileWithRetry(const std::wstring& source, const std::wstring& destination, unsigned retries);

// Replaces the sleep of MoveFileWithRetry (milliseconds); an empty function
// restores the real sleep. For tests.
void SetRetrySleepForTest(std::function<void(unsigned)> sleep);

// The size in bytes of the file (0 for a folder); -1 when nothing is at
// the path.
int64_t GetFileLength(const std::wstring& path);

// Deletes the folder and everything in it. The path names a folder and
// ends in a backslash (one is added when missing). A path that is a single
// backslash or slash, or that does not exist, gives true and deletes
// nothing. A read-only file is made writable and deleted. A link inside
// the tree is deleted as a file, never followed. True when the folder
// itself was removed at the end.
bool DeleteDirectory(const std::wstring& path);

// Every slash becomes a backslash, doubled backslashes are collapsed until
// none remain, and one trailing backslash is removed.
std::wstring NormalizePath(const std::wstring& path);

// NormalizePath, then everything before the last backslash; empty when
// there is none.
std::wstring GetParentDir(const std::wstring& path);

// NormalizePath, then everything after the last backslash; the whole
// normalised path when there is none.
std::wstring GetFileName(const std::wstring& path);

// False when nothing is at the path; otherwise makes it writable and gives
// true.
bool ClearReadOnly(const std::wstring& path);

// The last-write time of the file in seconds since 1970-01-01 UTC. A path
// whose second character is not ":" (or of two characters or fewer) is
// taken relative to the program's folder. True with `time` set when the
// file was found; false (time untouched) when not.
bool GetFileModifyTime(const std::wstring& path, int64_t& time);

// Shows the folder dialog (platform/FolderPicker.h) with the title
// "选择文件夹", starting at initialFolder (the current folder when empty).
// The chosen folder without its trailing backslash when it is longer than
// three characters ("D:\" stays); empty when cancelled or when no dialog
// is available. `owner` is the toolkit's window, passed through.
std::wstring BrowseForFolder(const void* owner, const std::wstring& initialFolder);

// True when the path is a drive letter and a colon, followed by
// backslash-separated parts of which none holds \ / : * ? " < > |
// (empty parts allowed). Pure text; the drive need not exist.
bool IsValidInstallPath(const std::wstring& path);

// True when the drive named by the first two characters exists.
bool DriveExists(const std::wstring& path);

// True when a test file ("%s\qxtest_%d.nvqx" with the time) can be created
// and deleted in the folder or, when it does not exist yet, in its nearest
// existing ancestor; false when that fails or no ancestor exists.
bool IsDirWritable(const std::wstring& path);

}  // namespace FileUtils
