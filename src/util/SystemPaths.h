#pragma once
// SystemPaths: where the program is, the shell folders, the free space of a
// drive and the conversion of Windows file times (the path part of
// CommonUtils; the process and machine part is in util/SystemInfo.h and
// util/ProcessUtils.h).
//
// Contract
// - GetModuleDir(): the folder of the running program as a Windows path
//   ("Z:\opt\nvinstall" for /opt/nvinstall/nvinstall; a drive root keeps
//   its backslash, "D:\"). Computed on the first call and cached for the
//   process (thread-safe); empty when it could not be determined.
// - GetSpecialFolderPath(csidl): the shell folder as a Windows path
//   (0x2e CSIDL_COMMON_DOCUMENTS "C:\users\Public\Documents", 0x23
//   CSIDL_COMMON_APPDATA "C:\ProgramData"); empty for any other id.
// - GetFreeDiskSpace(path): the bytes available to this user on the drive
//   named by the path's first two characters (the whole path when
//   shorter); 0 when that is no drive or cannot be queried.
// - FileTimeToUnixTime(fileTime): (fileTime - 116444736000000000) /
//   10000000, computed on the unsigned 64-bit value: seconds since
//   1970-01-01 UTC for a FILETIME (100 ns units since 1601-01-01).
// - Any thread.

#include <cstdint>
#include <string>

namespace CommonUtils {

std::wstring GetModuleDir();
std::wstring GetSpecialFolderPath(int csidl);
uint64_t GetFreeDiskSpace(const std::wstring& path);
int64_t FileTimeToUnixTime(uint64_t fileTime);

}  // namespace CommonUtils
