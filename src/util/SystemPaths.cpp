/*
 * Wraps platform queries so they give Windows-style results. The program folder is cut from the
 * module file name once and cached. A missing folder or drive answer becomes empty or zero, and
 * FILETIME values are rebased to the Unix epoch by the platform constants.
 */
#include "util/SystemPaths.h"

#include "platform/Clock.h"
#include "platform/Drives.h"
#include "platform/ModulePath.h"
#include "platform/SpecialFolders.h"

namespace CommonUtils {

namespace {

// The folder part of a Windows file name, as PathRemoveFileSpecW leaves it.
std::wstring RemoveFileSpec(const std::wstring& fileName)
{
    const size_t slash = fileName.rfind(L'\\');
    if (slash == std::wstring::npos) {
        return std::wstring();
    }
    // A backslash at index 2 after a drive colon is the root and keeps its slash. "D:\x.exe" gives
    // "D:\", while "D:\a\x.exe" gives "D:\a" and "x.exe" gives an empty string.
    const bool isRoot = slash == 2 && fileName.size() > 2 && fileName[1] == L':';
    return fileName.substr(0, isRoot ? slash + 1 : slash);
}

}  // namespace

std::wstring GetModuleDir()
{
    static const std::wstring moduleDir = RemoveFileSpec(platform::ModuleFileName());
    return moduleDir;
}

std::wstring GetSpecialFolderPath(int csidl)
{
    return platform::SpecialFolderPath(csidl).value_or(std::wstring());
}

uint64_t GetFreeDiskSpace(const std::wstring& path)
{
    // substr(0, 2) keeps the drive letter and colon. "D:\data" asks about "D:".
    return platform::Drives::FreeBytesAvailable(path.substr(0, 2)).value_or(0);
}

int64_t FileTimeToUnixTime(uint64_t fileTime)
{
    return static_cast<int64_t>((fileTime - platform::kFileTimeOfUnixEpoch) / platform::kFileTimeUnitsPerSecond);
}

}  // namespace CommonUtils
