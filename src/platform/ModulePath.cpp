/*
 * Returns the running executable's path, read from /proc/self/exe and converted to a Windows path,
 * or empty with the errno value stored.
 */
#include "platform/ModulePath.h"

#include "platform/LastError.h"
#include "platform/WinePrefix.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::wstring ModuleFileName()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        SetLastError(ec.value());
        return std::wstring();
    }
    return ToWindowsPath(exe);
}

}  // namespace platform
