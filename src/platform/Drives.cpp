/*
 * Answers drive questions from the prefix's drive links. A drive counts when stat, which follows
 * links, finds a directory at its link. Roots are checked for shape before they are resolved. Free
 * space comes from statvfs on the resolved path.
 */
#include "platform/Drives.h"

#include "platform/LastError.h"
#include "platform/WinePrefix.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <limits>

namespace platform::Drives {

namespace {

bool LeadsToFolder(const std::filesystem::path& native)
{
    struct stat info {};
    return stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRoot(std::wstring_view root)
{
    // This is a shape check only: "C:", "c:\" and "C:/" pass, while "C:\x" and "CC:" fail, so no
    // longer path ever reaches resolution.
    const bool letter = root.size() >= 2 && ((root[0] >= L'A' && root[0] <= L'Z') ||
                                             (root[0] >= L'a' && root[0] <= L'z'));
    const bool tail = root.size() == 2 || (root.size() == 3 && (root[2] == L'\\' || root[2] == L'/'));
    return letter && root[1] == L':' && tail;
}

}  // namespace

std::vector<std::wstring> LogicalDriveRoots()
{
    std::vector<std::wstring> roots;
    for (const DriveLink& drive : DriveLinks()) {
        if (LeadsToFolder(drive.link)) {
            roots.push_back({drive.letter, L':', L'\\'});
        }
    }
    return roots;
}

DriveType GetDriveType(std::wstring_view root)
{
    if (!IsRoot(root)) {
        return DriveType::NoRootDir;
    }
    // Only the letter and colon are resolved, so all three accepted spellings of a root lead to
    // the same link.
    const auto native = ToNativePath(root.substr(0, 2));
    return (native && LeadsToFolder(*native)) ? DriveType::Fixed : DriveType::NoRootDir;
}

std::optional<uint64_t> FreeBytesAvailable(std::wstring_view path)
{
    const auto native = ToNativePath(path);
    if (!native) {
        return std::nullopt;
    }
    struct statvfs info {};
    if (statvfs(native->c_str(), &info) != 0) {
        SetLastError(errno);
        return std::nullopt;
    }
    uint64_t bytes = 0;
    // The product is checked for overflow in 64 bits, so a huge block count cannot wrap around to
    // a small number.
    if (__builtin_mul_overflow(static_cast<uint64_t>(info.f_bavail), static_cast<uint64_t>(info.f_frsize),
                               &bytes)) {
        return std::numeric_limits<uint64_t>::max();
    }
    return bytes;
}

}  // namespace platform::Drives
