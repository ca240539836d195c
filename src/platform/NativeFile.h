#pragma once
// NativeFile: one open file, opened by Windows or native path with the
// access and creation rules of a Windows file handle.
//
// Contract
// - Open() resolves the path with ToNativePath() (WinePrefix.h) and opens it
//   with the requested access and creation disposition:
//     CreateNew         create; fail with kFileExists if it exists
//     CreateAlways      create, or truncate an existing file
//     OpenExisting      fail with kFileNotFound if missing
//     OpenAlways        open, or create when missing; never truncate
//     TruncateExisting  open an existing file and truncate it
//   Access None grants neither reading nor writing (the handle can still be
//   positioned and its length read). A read-only file (owner write bit
//   clear) cannot be opened for writing or truncated (kAccessDenied), for
//   every user including root, as Windows refuses it. A directory cannot be opened as a
//   file (kAccessDenied), as on Windows. The descriptor is close-on-exec
//   unless `inheritable` is true. Windows sharing modes have no POSIX
//   counterpart and are not represented: any number of handles may open
//   the same file.
// - Every operation returns false (or nullopt) on failure and stores the
//   errno value in the last error (LastError.h); an operation that the
//   handle's access does not grant fails with kAccessDenied before any
//   system call, as Windows refuses it. On a closed handle they fail with
//   kInvalidHandle.
// - Read() fills the buffer up to `count` bytes; fewer only at the end of
//   the file (0 at the end); true with the count when no error happened.
//   Write() writes all bytes at the current position, resuming after
//   partial writes; true with written == count; true with fewer bytes when
//   the system stopped accepting them after some were written (the cause,
//   if any, in the last error; the file keeps those bytes); false when
//   nothing could be written.
// - Seek() moves by a signed distance from the start, the current position
//   or the end and returns the new position; a result before the start
//   fails with kNegativeSeek and leaves the position unchanged.
// - SetEndOfFile() makes the current position the file's length. Growing a
//   file reserves its disk space (so a full disk fails here, not at a later
//   write) where the file system allows it; the new bytes read as zeros.
// - Close() closes the descriptor; the handle is closed afterwards even
//   when the result is false. The destructor closes silently.
// - One thread at a time per object; move-only (the descriptor has one
//   owner).

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

class NativeFile {
public:
    enum class Access { Read, Write, ReadWrite, None };
    enum class Disposition { CreateNew, CreateAlways, OpenExisting, OpenAlways, TruncateExisting };
    enum class Origin { Begin, Current, End };

    NativeFile() = default;
    ~NativeFile();
    NativeFile(NativeFile&& other) noexcept;
    NativeFile& operator=(NativeFile&& other) noexcept;
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;

    // True: the file is open and this object owns the descriptor. False:
    // the object stays closed, the cause is in the last error.
    bool Open(std::wstring_view path, Access access, Disposition disposition, bool inheritable);
    bool IsOpen() const { return fd_ >= 0; }

    bool Read(void* buffer, uint32_t count, uint32_t& read);
    bool Write(const void* data, uint32_t count, uint32_t& written);
    std::optional<uint64_t> Seek(int64_t distance, Origin origin);
    bool SetEndOfFile();
    std::optional<uint64_t> Length() const;
    bool Flush();
    bool Close();

private:
    bool CanRead() const { return access_ == Access::Read || access_ == Access::ReadWrite; }
    bool CanWrite() const { return access_ == Access::Write || access_ == Access::ReadWrite; }
    bool CheckOpen() const;

    int fd_ = -1;
    Access access_ = Access::None;
};

}  // namespace platform
