/*
 * Wraps platform::FileSystem calls into folder, file and path helpers that report plain success
 * flags. The path texts are built on NormalizePath, which GetParentDir and GetFileName split at
 * the last backslash. CreateBlankFile first creates the parent folder through CreateDir.
 * DeleteDirectory recurses through ListDirectory and removes read-only files through
 * DeleteFileOrReadOnlyFile. MoveFileWithRetry waits through RetrySleep, whose sleep a test can
 * swap under sleepMutex. IsDirWritable climbs with GetParentDir to the nearest existing folder and
 * probes it with CreateBlankFile and DeleteFileIfExists.
 */
#include "util/FileUtils.h"

#include "logger/Log.h"
#include "platform/FileSystem.h"
#include "platform/FolderPicker.h"
#include "platform/LastError.h"
#include "platform/NativeFile.h"
#include "platform/WinePrefix.h"
#include "util/StringUtils.h"
#include "util/SystemPaths.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace FileUtils {

namespace {

// Guards sleepForTest, which SetRetrySleepForTest writes and RetrySleep reads, possibly from
// different threads.
std::mutex sleepMutex;
std::function<void(unsigned)> sleepForTest;

void RetrySleep(unsigned milliseconds)
{
    // The hook is copied under the lock and called after it is released, so a blocking test sleep
    // never holds the mutex and a concurrent SetRetrySleepForTest does not wait for it.
    std::function<void(unsigned)> sleep;
    {
        std::lock_guard<std::mutex> guard(sleepMutex);
        sleep = sleepForTest;
    }
    if (sleep) {
        sleep(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool DeleteFileOrReadOnlyFile(const std::wstring& path)
{
    // A plain delete comes first; any failure, not only a read-only one, gets a second attempt
    // after the attribute is cleared.
    if (platform::FileSystem::DeleteFile(path)) {
        return true;
    }
    ClearReadOnly(path);
    return platform::FileSystem::DeleteFile(path);
}

std::wstring CurrentFolder()
{
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    // An unreadable current folder gives an empty start folder for the picker.
    return ec ? std::wstring() : platform::ToWindowsPath(current);
}

bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

}  // namespace

bool CreateDir(const std::wstring& path)
{
    // Anything already at the path, file or folder, gives true without calling
    // CreateDirectoryTree.
    if (platform::FileSystem::Exists(path)) {
        return true;
    }
    const int result = platform::FileSystem::CreateDirectoryTree(path);
    // The "exists" codes count as success, so a folder created by someone else between the check
    // and the create still gives true.
    if (result == platform::error::kSuccess || result == platform::error::kFileExists ||
        result == platform::error::kAlreadyExists) {
        return true;
    }
    LOG_ERROR(L"CreateDir：%s ret：%d", path, result);
    return false;
}

bool CreateBlankFile(const std::wstring& path)
{
    // The result is ignored: when the folder cannot be made, Open fails and false is returned.
    CreateDir(GetParentDir(path));
    platform::NativeFile file;
    if (!file.Open(path, platform::NativeFile::Access::Write, platform::NativeFile::Disposition::CreateAlways,
                   false)) {
        return false;
    }
    file.Close();
    return true;
}

bool DeleteFileIfExists(const std::wstring& path)
{
    if (!platform::FileSystem::Exists(path)) {
        return true;
    }
    return platform::FileSystem::DeleteFile(path);
}

bool MoveFileWithRetry(const std::wstring& source, const std::wstring& destination, unsigned retries)
{
    if (!platform::FileSystem::Exists(source)) {
        return false;
    }
    // Runs retries + 1 attempts; retries = 2 fails through attempts 0, 1, 2 with sleeps of 1, 101
    // and 201 ms after each failure.
    for (unsigned attempt = 0; attempt <= retries; ++attempt) {
        if (platform::FileSystem::MoveFileReplace(source, destination)) {
            return true;
        }
        if (retries != 0) {
            RetrySleep(1 + 100 * attempt);
        }
    }
    return false;
}

void SetRetrySleepForTest(std::function<void(unsigned)> sleep)
{
    std::lock_guard<std::mutex> guard(sleepMutex);
    sleepForTest = std::move(sleep);
}

int64_t GetFileLength(const std::wstring& path)
{
    const auto info = platform::FileSystem::GetInfo(path);
    return info ? static_cast<int64_t>(info->size) : -1;
}

bool DeleteDirectory(const std::wstring& path)
{
    if (path == L"\\" || path == L"/") {
        return true;
    }
    if (!platform::FileSystem::Exists(path)) {
        return true;
    }
    std::wstring folder = path;
    if (folder.empty() || (folder.back() != L'\\' && folder.back() != L'/')) {
        folder += L'\\';
    }
    using platform::FileSystem::DirEntry;
    const std::vector<DirEntry> entries =
        platform::FileSystem::ListDirectory(folder).value_or(std::vector<DirEntry>());
    for (const DirEntry& entry : entries) {
        if (entry.isDirectory) {
            // Child results are ignored; a leftover entry shows up only as the final
            // RemoveDirectory failing.
            DeleteDirectory(folder + entry.name + L'\\');
        } else {
            DeleteFileOrReadOnlyFile(folder + entry.name);
        }
    }
    return platform::FileSystem::RemoveDirectory(folder);
}

std::wstring NormalizePath(const std::wstring& path)
{
    std::wstring result = StringUtils::ReplaceAll(path, L"/", L"\\");
    // Repeats until no doubled backslash is left, so any run of separators ends as one.
    while (result.find(L"\\\\") != std::wstring::npos) {
        result = StringUtils::ReplaceAll(result, L"\\\\", L"\\");
    }
    if (!result.empty() && result.back() == L'\\') {
        result.pop_back();
    }
    return result;
}

std::wstring GetParentDir(const std::wstring& path)
{
    const std::wstring normal = NormalizePath(path);
    const size_t slash = normal.rfind(L'\\');
    // "C:/a//b.txt" gives "C:\a"; "C:\" normalises to "C:", has no backslash and gives empty.
    return slash == std::wstring::npos ? std::wstring() : normal.substr(0, slash);
}

std::wstring GetFileName(const std::wstring& path)
{
    const std::wstring normal = NormalizePath(path);
    const size_t slash = normal.rfind(L'\\');
    return slash == std::wstring::npos ? normal : normal.substr(slash + 1);
}

bool ClearReadOnly(const std::wstring& path)
{
    if (!platform::FileSystem::Exists(path)) {
        return false;
    }
    // The platform result is not checked; true means only that the path existed.
    platform::FileSystem::ClearReadOnly(path);
    return true;
}

bool GetFileModifyTime(const std::wstring& path, int64_t& time)
{
    std::wstring fullPath = path;
    // "D:\x.txt" is used as is; "x.txt" and also the bare "D:" are joined to the module folder.
    if (path.size() <= 2 || path[1] != L':') {
        fullPath = CommonUtils::GetModuleDir() + L"\\" + path;
    }
    const auto info = platform::FileSystem::GetInfo(fullPath);
    if (!info) {
        return false;
    }
    time = CommonUtils::FileTimeToUnixTime(info->lastWriteTime);
    return true;
}

std::wstring BrowseForFolder(const void* owner, const std::wstring& initialFolder)
{
    const std::wstring start = initialFolder.empty() ? CurrentFolder() : initialFolder;
    std::wstring chosen = platform::ShowFolderPicker(owner, L"选择文件夹", start).value_or(std::wstring());
    // "D:\Games\" becomes "D:\Games", while "D:\" (three characters) is kept so it still names the
    // drive root.
    if (chosen.size() > 3 && chosen.back() == L'\\') {
        chosen.pop_back();
    }
    return chosen;
}

bool IsValidInstallPath(const std::wstring& path)
{
    std::vector<std::wstring> parts;
    StringUtils::Split(path, L"\\", parts);
    if (parts.empty()) {
        return false;
    }
    const std::wstring& drive = parts[0];
    // The first part must be exactly an ASCII letter and a colon: "C:\Program Files\App" passes,
    // "1:\a" and "C:\a*b" fail.
    if (drive.size() != 2 || !IsAsciiLetter(drive[0]) || drive[1] != L':') {
        return false;
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].find_first_of(L"\\/:*?\"<>|") != std::wstring::npos) {
            return false;
        }
    }
    return true;
}

bool DriveExists(const std::wstring& path)
{
    // For a path shorter than two characters, substr gives the whole string.
    return platform::FileSystem::Exists(path.substr(0, 2));
}

bool IsDirWritable(const std::wstring& path)
{
    std::wstring folder = path;
    // Climbs toward the root: for an absent "D:\a\b" with only "D:" existing, the probe is
    // "D:\qxtest_<seconds>.nvqx"; GetParentDir("D:") is empty, which ends the loop.
    while (!folder.empty()) {
        if (platform::FileSystem::Exists(folder)) {
            const std::wstring testFile =
                StringUtils::FormatWide(L"%s\\qxtest_%d.nvqx", folder, static_cast<int64_t>(std::time(nullptr)));
            if (!CreateBlankFile(testFile)) {
                return false;
            }
            // Only the create decides the answer; the delete result is not checked.
            DeleteFileIfExists(testFile);
            return true;
        }
        folder = GetParentDir(folder);
    }
    return false;
}

}  // namespace FileUtils
