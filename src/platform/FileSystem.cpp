/*
 * Maps Windows-style file operations onto POSIX calls. Each function resolves its path through the
 * prefix and makes one or a few system calls. On failure it stores a code in the last error,
 * mostly through Fail(), which always returns false so it can end an || chain. Stat results become
 * Windows attributes here: the owner write bit decides read-only, and modification times become
 * FILETIME counts.
 */
#include "platform/FileSystem.h"

#include "platform/Clock.h"
#include "platform/LastError.h"
#include "platform/Utf.h"
#include "platform/WinePrefix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace platform::FileSystem {
namespace fs = std::filesystem;

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeEpochOffset = static_cast<int64_t>(kFileTimeOfUnixEpoch / kFileTimeUnitsPerSecond);

// Returning false lets a call end with `syscall == 0 || Fail(errno)`. That yields true on success,
// and false with the last error set on failure.
bool Fail(int code)
{
    SetLastError(code);
    return false;
}

uint64_t ToFileTime(const timespec& time)
{
    // Shifts Unix seconds onto the 1601 epoch, and any time before 1601 gives 0. Nanoseconds are
    // cut to whole 100 ns units: tv_nsec 250 adds 2 and drops the remaining 50.
    const int64_t seconds = time.tv_sec + kFileTimeEpochOffset;
    if (seconds < 0) {
        return 0;
    }
    return static_cast<uint64_t>(seconds) * kFileTimeUnitsPerSecond + static_cast<uint64_t>(time.tv_nsec / 100);
}

bool IsReadOnly(const struct stat& info)
{
    return (info.st_mode & S_IWUSR) == 0;
}

// A regular file with the read-only attribute (the link itself for a link).
bool IsReadOnlyFile(const fs::path& native)
{
    struct stat info {};
    return lstat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode) && IsReadOnly(info);
}

int MakeLevel(const fs::path& folder)
{
    // mkdir on an existing name fails with EEXIST. That counts as success only when stat
    // (following links) finds a directory there; otherwise ENOTDIR stops the tree.
    if (mkdir(folder.c_str(), 0777) == 0) {
        return error::kSuccess;
    }
    const int code = errno;
    struct stat info {};
    if (code != EEXIST || stat(folder.c_str(), &info) != 0) {
        return code;
    }
    return S_ISDIR(info.st_mode) ? error::kSuccess : ENOTDIR;
}

// The folder that is already there for a drive path (the drive's link) or
// "/" for a native path; the levels below it are created one by one.
fs::path BaseOf(std::wstring_view path)
{
    if (!path.empty() && path[0] == L'/') {
        return "/";
    }
    // An unknown drive gives an empty path. stat then fails on it, so CreateDirectoryTree reports
    // kPathNotFound.
    return ToNativePath(path.substr(0, 2)).value_or(fs::path());
}

}  // namespace

bool Exists(std::wstring_view path)
{
    const auto native = ToNativePath(path);
    struct stat info {};
    return native && (stat(native->c_str(), &info) == 0 || Fail(errno));
}

std::optional<FileInfo> GetInfo(std::wstring_view path)
{
    const auto native = ToNativePath(path);
    struct stat info {};
    if (!native) {
        return std::nullopt;
    }
    if (stat(native->c_str(), &info) != 0) {
        Fail(errno);
        return std::nullopt;
    }
    FileInfo result;
    result.isDirectory = S_ISDIR(info.st_mode);
    result.readOnly = IsReadOnly(info);
    result.size = result.isDirectory ? 0 : static_cast<uint64_t>(info.st_size);
    result.lastWriteTime = ToFileTime(info.st_mtim);
    return result;
}

bool ClearReadOnly(std::wstring_view path)
{
    const auto native = ToNativePath(path);
    struct stat info {};
    if (!native) {
        return false;
    }
    if (stat(native->c_str(), &info) != 0) {
        return Fail(errno);
    }
    if (!IsReadOnly(info)) {
        return true;
    }
    // Only the mode bits are passed back to chmod, with the owner write bit added, so the group
    // and other bits stay as they were.
    return chmod(native->c_str(), (info.st_mode & 07777) | S_IWUSR) == 0 || Fail(errno);
}

int CreateDirectoryTree(std::wstring_view path)
{
    const auto native = ToNativePath(path);
    int result = error::kSuccess;
    struct stat info {};
    const fs::path base = native ? BaseOf(path) : fs::path();
    if (!native) {
        result = error::kBadPathName;
    } else if (stat(native->c_str(), &info) == 0) {
        result = error::kAlreadyExists;
    } else if (stat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        result = error::kPathNotFound;
    } else {
        fs::path level = base;
        // Creates each level below the base in turn. For base /p/c and target /p/c/a/b, it makes
        // /p/c/a, then /p/c/a/b, and stops at the first level that fails.
        for (const fs::path& part : native->lexically_relative(base)) {
            level /= part;
            result = MakeLevel(level);
            if (result != error::kSuccess) {
                break;
            }
        }
    }
    SetLastError(result);
    return result;
}

bool DeleteFile(std::wstring_view path)
{
    const auto native = ToNativePath(path);
    struct stat info {};
    if (!native) {
        return false;
    }
    if (lstat(native->c_str(), &info) != 0) {
        return Fail(errno);
    }
    // Uses lstat, so a link is judged and unlinked as itself. A link is never S_ISREG, so it is
    // never refused as read-only.
    if (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && IsReadOnly(info))) {
        return Fail(error::kAccessDenied);
    }
    return unlink(native->c_str()) == 0 || Fail(errno);
}

bool MoveFileReplace(std::wstring_view from, std::wstring_view to)
{
    const auto source = ToNativePath(from);
    const auto target = ToNativePath(to);
    if (!source || !target) {
        return false;
    }
    struct stat info {};
    if (lstat(source->c_str(), &info) != 0) {
        return Fail(errno);
    }
    // The target is checked before rename because rename replaces a file whatever that file's own
    // permission bits say.
    if (IsReadOnlyFile(*target)) {
        return Fail(error::kAccessDenied);
    }
    if (std::rename(source->c_str(), target->c_str()) != 0) {
        // EISDIR (a file moved onto a folder) becomes kAccessDenied; every other errno value
        // passes through unchanged.
        return Fail(errno == EISDIR ? error::kAccessDenied : errno);
    }
    return true;
}

bool RemoveDirectory(std::wstring_view path)
{
    const auto native = ToNativePath(path);
    return native && (rmdir(native->c_str()) == 0 || Fail(errno));
}

std::optional<std::vector<DirEntry>> ListDirectory(std::wstring_view path)
{
    const auto native = ToNativePath(path);
    if (!native) {
        return std::nullopt;
    }
    DIR* dir = opendir(native->c_str());
    if (dir == nullptr) {
        Fail(errno);
        return std::nullopt;
    }
    std::vector<DirEntry> entries;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        // Stats the entry itself, relative to the open directory. If fstatat fails, the entry is
        // still listed, as a file.
        const bool isDirectory =
            fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        entries.push_back({Utf8ToWide(name), isDirectory});
    }
    closedir(dir);
    return entries;
}

}  // namespace platform::FileSystem
