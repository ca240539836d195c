/*
 * Implements a single-instance lock as an exclusive flock on a per-name file. The name is reduced
 * to plain file-name characters and placed in XDG_RUNTIME_DIR, or in /tmp with the user id added.
 * The constructor opens, checks and locks the file. Fail() closes the descriptor and records every
 * error; the lock lasts until Release closes the descriptor.
 */
#include "platform/InstanceLock.h"

#include "platform/LastError.h"
#include "platform/Utf.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

bool IsKept(wchar_t c)
{
    // Characters above 0x7F are kept as UTF-8. '/' and other ASCII punctuation become '_', so the
    // name cannot leave the chosen folder.
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
           c == L'_' || c == L'-' || c > 0x7F;
}

std::string SanitisedName(std::wstring_view name)
{
    std::wstring kept;
    kept.reserve(name.size());
    for (const wchar_t c : name) {
        kept.push_back(IsKept(c) ? c : L'_');
    }
    return WideToUtf8(kept);
}

}  // namespace

std::filesystem::path InstanceLock::LockFilePath(std::wstring_view name)
{
    if (name.empty()) {
        return {};
    }
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute XDG_RUNTIME_DIR is used. In /tmp, which all users share, the effective user
    // id keeps the users' locks apart, as in "app-1000.lock".
    const bool useRuntimeDir = runtimeDir != nullptr && runtimeDir[0] == '/';
    std::string file = SanitisedName(name);
    if (!useRuntimeDir) {
        file += '-';
        file += std::to_string(geteuid());
    }
    file += ".lock";
    // The limit is measured on the UTF-8 bytes, so non-ASCII names reach it in fewer characters.
    if (file.size() > NAME_MAX) {
        return {};
    }
    const std::filesystem::path dir = useRuntimeDir ? std::filesystem::path(runtimeDir) : "/tmp";
    return dir / file;
}

InstanceLock::InstanceLock(std::wstring_view name)
{
    const std::filesystem::path path = LockFilePath(name);
    if (path.empty()) {
        Fail(name.empty() ? error::kInvalidParameter : ENAMETOOLONG);
        return;
    }
    // O_NOFOLLOW refuses a symbolic link at the path. The fstat check below refuses a file that is
    // not regular or not owned by this user.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, S_IRUSR | S_IWUSR);
    if (fd_ < 0) {
        Fail(errno);
        return;
    }
    struct stat info {};
    if (fstat(fd_, &info) != 0) {
        Fail(errno);
        return;
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        Fail(error::kAccessDenied);
        return;
    }
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        const int lockError = errno;
        Release();
        // EWOULDBLOCK means another open description holds the lock. This is reported as
        // kAlreadyExists, not as kFailed.
        if (lockError == EWOULDBLOCK) {
            state_ = State::kAlreadyExists;
            error_ = error::kAlreadyExists;
            SetLastError(error::kAlreadyExists);
        } else {
            Fail(lockError);
        }
        return;
    }
    state_ = State::kOwned;
}

InstanceLock::~InstanceLock()
{
    Release();
}

void InstanceLock::Release()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    // kFailed and kAlreadyExists survive Release; only an owned lock becomes kReleased.
    if (state_ == State::kOwned) {
        state_ = State::kReleased;
    }
}

void InstanceLock::Fail(int error)
{
    Release();
    state_ = State::kFailed;
    error_ = error;
    SetLastError(error);
}

}  // namespace platform
