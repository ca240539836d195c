/*
 * Wraps one POSIX file descriptor in Windows-style file calls. Open converts the Windows path
 * through the prefix and maps access and disposition to open() flags, and the other methods read,
 * write, seek, size, flush and close that descriptor. Each failure stores an errno value or a
 * platform::error code in the last error. Moves hand the descriptor over, and the destructor or
 * Close releases it.
 */
#include "platform/NativeFile.h"

#include "platform/LastError.h"
#include "platform/WinePrefix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

namespace {

bool Fail(int code)
{
    SetLastError(code);
    return false;
}

// CreateAlways and TruncateExisting both cut an existing file to zero length, so both count as
// writing.
bool Truncates(NativeFile::Disposition disposition)
{
    return disposition == NativeFile::Disposition::CreateAlways ||
           disposition == NativeFile::Disposition::TruncateExisting;
}

int AccessFlags(NativeFile::Access access, NativeFile::Disposition disposition)
{
    switch (access) {
    case NativeFile::Access::Read:
        return O_RDONLY;
    case NativeFile::Access::Write:
        return O_WRONLY;
    case NativeFile::Access::ReadWrite:
        return O_RDWR;
    case NativeFile::Access::None:
        break;
    }
    // Access::None still needs an open() mode, and O_TRUNC needs write access. So None with
    // TruncateExisting gives O_WRONLY | O_TRUNC, while None with OpenExisting gives O_RDONLY.
    return Truncates(disposition) ? O_WRONLY : O_RDONLY;
}

int DispositionFlags(NativeFile::Disposition disposition)
{
    switch (disposition) {
    case NativeFile::Disposition::CreateNew:
        return O_CREAT | O_EXCL;
    case NativeFile::Disposition::CreateAlways:
        return O_CREAT | O_TRUNC;
    case NativeFile::Disposition::OpenExisting:
        return 0;
    case NativeFile::Disposition::OpenAlways:
        return O_CREAT;
    case NativeFile::Disposition::TruncateExisting:
        return O_TRUNC;
    }
    return 0;
}

// Windows refuses to write to or truncate a file with the read-only
// attribute; the kernel lets root do it, so the attribute is checked here.
bool IsReadOnlyFile(const char* path)
{
    struct stat info {};
    // Only an existing regular file with the owner write bit cleared counts, so a missing file
    // does not block its own creation.
    return stat(path, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
}

}  // namespace

NativeFile::~NativeFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// The source is left holding -1, so its destructor closes nothing.
NativeFile::NativeFile(NativeFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), access_(other.access_)
{
}

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        access_ = other.access_;
    }
    return *this;
}

bool NativeFile::Open(std::wstring_view path, Access access, Disposition disposition, bool inheritable)
{
    // A reopen closes the old descriptor first, so a failed open leaves the object closed.
    if (fd_ >= 0) {
        Close();
    }
    const auto native = ToNativePath(path);
    if (!native) {
        return false;
    }
    const bool writes = access == Access::Write || access == Access::ReadWrite || Truncates(disposition);
    // This is checked before open() so that a refused truncating open has not already emptied the
    // file.
    if (writes && IsReadOnlyFile(native->c_str())) {
        return Fail(error::kAccessDenied);
    }
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal. New files get 0666
    // minus the umask.
    int flags = AccessFlags(access, disposition) | DispositionFlags(disposition) | O_NOCTTY;
    if (!inheritable) {
        flags |= O_CLOEXEC;
    }
    int fd = -1;
    do {
        fd = ::open(native->c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Opening a directory for writing fails with EISDIR, which is reported as access denied.
        return Fail(errno == EISDIR ? error::kAccessDenied : errno);
    }
    struct stat info {};
    // A read-only open of a directory succeeds, so fstat catches it here. If fstat itself fails,
    // the zeroed info is not a directory and errno is kept.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int code = S_ISDIR(info.st_mode) ? error::kAccessDenied : errno;
        ::close(fd);
        return Fail(code);
    }
    fd_ = fd;
    access_ = access;
    return true;
}

bool NativeFile::CheckOpen() const
{
    return fd_ >= 0 || Fail(error::kInvalidHandle);
}

bool NativeFile::Read(void* buffer, uint32_t count, uint32_t& read)
{
    read = 0;
    if (!CheckOpen()) {
        return false;
    }
    if (!CanRead()) {
        return Fail(error::kAccessDenied);
    }
    auto* bytes = static_cast<char*>(buffer);
    // The loop reads until count bytes arrive or end of file is reached, so a true result with
    // read below count means the file ended.
    while (read < count) {
        const ssize_t got = ::read(fd_, bytes + read, count - read);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Fail(errno);
        }
        if (got == 0) {
            break;
        }
        read += static_cast<uint32_t>(got);
    }
    return true;
}

bool NativeFile::Write(const void* data, uint32_t count, uint32_t& written)
{
    written = 0;
    if (!CheckOpen()) {
        return false;
    }
    if (!CanWrite()) {
        return Fail(error::kAccessDenied);
    }
    const auto* bytes = static_cast<const char*>(data);
    while (written < count) {
        const ssize_t put = ::write(fd_, bytes + written, count - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // An error before any byte fails the call. An error after some bytes still returns true
        // with the partial count and stores the error.
        if (put < 0 && written == 0) {
            return Fail(errno);
        }
        if (put < 0) {
            SetLastError(errno);
            break;
        }
        if (put == 0) {
            break;
        }
        written += static_cast<uint32_t>(put);
    }
    return true;
}

std::optional<uint64_t> NativeFile::Seek(int64_t distance, Origin origin)
{
    if (!CheckOpen()) {
        return std::nullopt;
    }
    int whence = SEEK_SET;
    if (origin == Origin::Current) {
        whence = SEEK_CUR;
    } else if (origin == Origin::End) {
        whence = SEEK_END;
    }
    const off_t position = ::lseek(fd_, distance, whence);
    if (position < 0) {
        // Every whence used here is valid, so EINVAL means the resulting offset would be negative.
        Fail(errno == EINVAL ? error::kNegativeSeek : errno);
        return std::nullopt;
    }
    return static_cast<uint64_t>(position);
}

bool NativeFile::SetEndOfFile()
{
    if (!CheckOpen()) {
        return false;
    }
    if (!CanWrite()) {
        return Fail(error::kAccessDenied);
    }
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    struct stat info {};
    if (position < 0 || fstat(fd_, &info) != 0) {
        return Fail(errno);
    }
    // To move the end forward, fallocate is tried first. Where the file system lacks it, ftruncate
    // extends the file instead. For example, position 4096 on a 1000-byte file asks fallocate for
    // 3096 bytes from offset 1000.
    if (position > info.st_size) {
        const int result = ::fallocate(fd_, 0, info.st_size, position - info.st_size);
        if (result == 0) {
            return true;
        }
        if (errno != EOPNOTSUPP && errno != ENOSYS) {
            return Fail(errno);
        }
    }
    return ::ftruncate(fd_, position) == 0 || Fail(errno);
}

std::optional<uint64_t> NativeFile::Length() const
{
    if (!CheckOpen()) {
        return std::nullopt;
    }
    struct stat info {};
    if (fstat(fd_, &info) != 0) {
        Fail(errno);
        return std::nullopt;
    }
    return static_cast<uint64_t>(info.st_size);
}

bool NativeFile::Flush()
{
    if (!CheckOpen()) {
        return false;
    }
    return ::fsync(fd_) == 0 || Fail(errno);
}

bool NativeFile::Close()
{
    if (!CheckOpen()) {
        return false;
    }
    const int fd = std::exchange(fd_, -1);
    access_ = Access::None;
    // The descriptor counts as released even when close is interrupted, so EINTR is neither a
    // failure nor retried.
    if (::close(fd) != 0 && errno != EINTR) {
        return Fail(errno);
    }
    return true;
}

}  // namespace platform
