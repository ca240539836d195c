#pragma once
// InstanceLock: the named mutex that keeps a program to one copy per user.
//
// Contract
// - Constructing the object tries at once to take an exclusive advisory lock
//   (flock) on a file named after the mutex: "<name>.lock" in
//   $XDG_RUNTIME_DIR when that is an absolute path, else
//   "<name>-<uid>.lock" in /tmp (the user id keeps users apart, as a
//   session's mutex names are). The name is sanitised first: ASCII letters,
//   digits, '.', '_' and '-' and every non-ASCII character are kept, any
//   other character (slashes, backslashes, colons, control characters)
//   becomes '_', so the file never leaves its folder.
// - State():
//   kOwned         this object holds the lock until Release() or its end;
//   kAlreadyExists another holder has it (another process, or another
//                  InstanceLock object of this process): the Windows
//                  "already exists" answer; last error kAlreadyExists;
//   kFailed        no lock could be judged: an empty or too long name, or
//                  a file that cannot be opened, is not a regular file, is
//                  a symbolic link or belongs to another user; Error() and
//                  the last error say why;
//   kReleased      this object held the lock and gave it up.
// - The lock ends with Release(), with the object, or with the process
//   however it ends (the kernel drops it); the file is left in place, as
//   removing it would race with the next holder.
// - One thread at a time per object; not copyable.

#include <filesystem>
#include <string_view>

namespace platform {

class InstanceLock {
public:
    enum class State { kOwned, kAlreadyExists, kFailed, kReleased };

    explicit InstanceLock(std::wstring_view name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State GetState() const { return state_; }
    int Error() const { return error_; }
    void Release();

    // The file the lock of `name` lives in; empty for a name that cannot
    // be used (empty or too long).
    static std::filesystem::path LockFilePath(std::wstring_view name);

private:
    void Fail(int error);

    int fd_ = -1;
    State state_ = State::kFailed;
    int error_ = 0;
};

}  // namespace platform
