#pragma once
// CFileEx: the program's one file class. Opens a file by a Windows path (or
// an absolute native path), reads and writes at its position, sets its
// length and flushes it; failures are thrown as CFileExException.
//
// Contract
// - Open(name, flags, error) never throws. True: the file is open and
//   positioned at 0. False: the object is closed; when `error` is given it
//   receives code = the system error and message "INVALID_HANDLE_VALUE".
//   Opening an object that is already open closes the old file first.
// - The flag word:
//     access   0x0003  0 read, 1 write, 2 read and write, 3 no access
//     sharing  0x0070  accepted and not enforced: POSIX has no share modes,
//                      any number of handles may open the same file
//     0x0080   no-inherit: the descriptor is closed in child processes
//     0x1000   create when missing (otherwise the file must exist)
//     0x2000   with create: keep existing contents (otherwise truncate)
//     0x8000   text/binary: ignored
//   kWriteWholeFile (0x90A1) writes a file whole (created or truncated);
//   kSharedDataFile (0xB0C2) opens the download data file for reading and
//   writing without truncating it.
// - GetPosition, Seek, SetLength, SeekToEnd, Read, Write and Close throw
//   CFileExException(system error, empty message) on failure, except Write:
//   (system error, file name) when the write fails and (-12, file name)
//   when fewer bytes than requested were written. On a closed object they
//   fail with the invalid-handle error, except Close, Flush and Abort,
//   which then do nothing.
// - Read returns the bytes read: fewer only at the end of the file, 0 at
//   the end; a count of 0 returns 0 without touching the file. Write of 0
//   bytes does nothing. SetLength leaves the position at the new length.
// - Close: the object is closed and its name cleared even when the close
//   fails (which then throws). Abort closes silently and clears the name.
//   The destructor closes an open file silently.
// - One thread at a time per object. Not copyable (one owner per file).

#include "core/CFileExException.h"
#include "platform/NativeFile.h"

#include <cstdint>
#include <string>

class CFileEx {
public:
    static constexpr uint32_t kAccessRead = 0x0000;
    static constexpr uint32_t kAccessWrite = 0x0001;
    static constexpr uint32_t kAccessReadWrite = 0x0002;
    static constexpr uint32_t kAccessNone = 0x0003;
    static constexpr uint32_t kShareNone = 0x0010;
    static constexpr uint32_t kShareRead = 0x0020;
    static constexpr uint32_t kShareWrite = 0x0030;
    static constexpr uint32_t kShareReadWrite = 0x0040;
    static constexpr uint32_t kNoInherit = 0x0080;
    static constexpr uint32_t kCreate = 0x1000;
    static constexpr uint32_t kKeepContents = 0x2000;
    static constexpr uint32_t kTextOrBinary = 0x8000;

    static constexpr uint32_t kWriteWholeFile = 0x90A1;
    static constexpr uint32_t kSharedDataFile = 0xB0C2;

    static constexpr int kShortWrite = -12;

    enum Origin { kBegin = 0, kCurrent = 1, kEnd = 2 };

    CFileEx() = default;
    CFileEx(const CFileEx&) = delete;
    CFileEx& operator=(const CFileEx&) = delete;

    virtual uint64_t GetPosition();
    virtual bool Open(const std::wstring& fileName, uint32_t flags, CFileExException* error = nullptr);
    virtual uint64_t Seek(int64_t distance, int origin);
    virtual void SetLength(uint64_t length);
    virtual uint64_t SeekToEnd();
    virtual uint32_t Read(void* buffer, uint32_t count);
    virtual void Write(const void* data, uint32_t count);
    virtual void Abort();
    virtual void Flush();
    virtual void Close();
    virtual ~CFileEx() = default;

    // True while a file is open (a successful Open not yet closed).
    bool IsOpen() const { return file_.IsOpen(); }
    const std::wstring& FileName() const { return fileName_; }

private:
    [[noreturn]] static void ThrowLastError(std::wstring message = std::wstring());

    platform::NativeFile file_;
    std::wstring fileName_;
};
