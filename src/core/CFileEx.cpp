/*
 * Wraps platform::NativeFile: the flag word is translated into an access mode and a disposition,
 * and every failing call becomes a thrown CFileExException carrying the last system error. Open
 * alone reports failure by its return value. GetPosition, SeekToEnd and SetLength all go through
 * Seek. fileName_ is used in Write's exceptions and is cleared by Close and Abort.
 */
#include "core/CFileEx.h"

#include "platform/LastError.h"

#include <limits>
#include <utility>

namespace {

using platform::NativeFile;

// Only the low two bits choose the access. 0x90A1 gives 1 (Write), 0xB0C2 gives 2 (ReadWrite), and
// 0 falls to Read.
NativeFile::Access AccessOf(uint32_t flags)
{
    switch (flags & 0x0003) {
    case CFileEx::kAccessWrite:
        return NativeFile::Access::Write;
    case CFileEx::kAccessReadWrite:
        return NativeFile::Access::ReadWrite;
    case CFileEx::kAccessNone:
        return NativeFile::Access::None;
    default:
        return NativeFile::Access::Read;
    }
}

// 0x90A1 has kCreate without kKeepContents, giving CreateAlways (truncate). 0xB0C2 has both,
// giving OpenAlways.
NativeFile::Disposition DispositionOf(uint32_t flags)
{
    if ((flags & CFileEx::kCreate) == 0) {
        return NativeFile::Disposition::OpenExisting;
    }
    return (flags & CFileEx::kKeepContents) != 0 ? NativeFile::Disposition::OpenAlways
                                                 : NativeFile::Disposition::CreateAlways;
}

}  // namespace

void CFileEx::ThrowLastError(std::wstring message)
{
    IException::Throw<CFileExException>(platform::GetLastError(), std::move(message));
}

uint64_t CFileEx::GetPosition()
{
    return Seek(0, kCurrent);
}

bool CFileEx::Open(const std::wstring& fileName, uint32_t flags, CFileExException* error)
{
    flags &= ~kTextOrBinary;
    // The old handle is replaced before the new attempt. The name is stored first, so it stays set
    // even when the open fails.
    file_ = NativeFile();
    fileName_ = fileName;
    // Both combined flag words set 0x0080, so their descriptors are not inherited.
    const bool inheritable = (flags & kNoInherit) == 0;
    if (file_.Open(fileName, AccessOf(flags), DispositionOf(flags), inheritable)) {
        return true;
    }
    if (error != nullptr) {
        *error = CFileExException(platform::GetLastError(), L"INVALID_HANDLE_VALUE");
    }
    return false;
}

uint64_t CFileEx::Seek(int64_t distance, int origin)
{
    NativeFile::Origin from = NativeFile::Origin::Begin;
    if (origin == kCurrent) {
        from = NativeFile::Origin::Current;
    } else if (origin == kEnd) {
        from = NativeFile::Origin::End;
    } else if (origin != kBegin) {
        // Setting the error first makes the exception carry the invalid-parameter code.
        platform::SetLastError(platform::error::kInvalidParameter);
        ThrowLastError();
    }
    const auto position = file_.Seek(distance, from);
    if (!position) {
        ThrowLastError();
    }
    return *position;
}

void CFileEx::SetLength(uint64_t length)
{
    // Seek takes a signed distance, so lengths above INT64_MAX are rejected.
    if (length > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        platform::SetLastError(platform::error::kInvalidParameter);
        ThrowLastError();
    }
    // SetEndOfFile works at the current position, which is why the position ends at the new
    // length.
    Seek(static_cast<int64_t>(length), kBegin);
    if (!file_.SetEndOfFile()) {
        ThrowLastError();
    }
}

uint64_t CFileEx::SeekToEnd()
{
    return Seek(0, kEnd);
}

uint32_t CFileEx::Read(void* buffer, uint32_t count)
{
    if (count == 0) {
        return 0;
    }
    uint32_t read = 0;
    if (!file_.Read(buffer, count, read)) {
        ThrowLastError();
    }
    return read;
}

void CFileEx::Write(const void* data, uint32_t count)
{
    if (count == 0) {
        return;
    }
    uint32_t written = 0;
    if (!file_.Write(data, count, written)) {
        ThrowLastError(fileName_);
    }
    // A write that succeeds but stores fewer bytes throws kShortWrite (-12) with the file name.
    if (written < count) {
        IException::Throw<CFileExException>(kShortWrite, fileName_);
    }
}

// The close result is ignored, so Abort never throws.
void CFileEx::Abort()
{
    if (file_.IsOpen()) {
        file_.Close();
    }
    fileName_.clear();
}

void CFileEx::Flush()
{
    if (file_.IsOpen() && !file_.Flush()) {
        ThrowLastError();
    }
}

void CFileEx::Close()
{
    if (!file_.IsOpen()) {
        fileName_.clear();
        return;
    }
    const bool closed = file_.Close();
    // The name is cleared before any throw, so the object ends closed and nameless either way.
    fileName_.clear();
    if (!closed) {
        ThrowLastError();
    }
}
