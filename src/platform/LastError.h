#pragma once
// The last error of the calling thread, as Windows keeps it for its API.
//
// Contract
// - GetLastError() returns the code that the most recent failing platform
//   call of this thread stored; SetLastError() stores one. Every platform
//   function that reports failure through its result also stores the cause
//   here before it returns. A successful call leaves the value unchanged
//   unless its own contract says otherwise.
// - Codes are errno values. The names in platform::error stand for the
//   Windows codes that callers compare against; what each became:
//     kSuccess             ERROR_SUCCESS 0             -> 0
//     kFileNotFound        ERROR_FILE_NOT_FOUND 2      -> ENOENT (2, the same number)
//     kPathNotFound        ERROR_PATH_NOT_FOUND 3      -> ENOENT
//     kAccessDenied        ERROR_ACCESS_DENIED 5       -> EACCES
//     kInvalidHandle       ERROR_INVALID_HANDLE 6      -> EBADF
//     kWriteFault          ERROR_WRITE_FAULT 29        -> EIO
//     kFileExists          ERROR_FILE_EXISTS 80        -> EEXIST
//     kInvalidParameter    ERROR_INVALID_PARAMETER 87  -> EINVAL
//     kCallNotImplemented  ERROR_CALL_NOT_IMPLEMENTED 120 -> ENOSYS
//     kNegativeSeek        ERROR_NEGATIVE_SEEK 131     -> EINVAL
//     kBadPathName         ERROR_BAD_PATHNAME 161      -> EINVAL
//     kAlreadyExists       ERROR_ALREADY_EXISTS 183    -> EEXIST
//     kBufferOverflow      ERROR_BUFFER_OVERFLOW 111   -> ENOBUFS
//     kInvalidWindowHandle ERROR_INVALID_WINDOW_HANDLE 1400 -> EBADF
//     kCannotFindWindowClass ERROR_CANNOT_FIND_WND_CLASS 1407 -> ENOENT
//     kClassAlreadyExists  ERROR_CLASS_ALREADY_EXISTS 1410 -> EEXIST
//     kClassHasWindows     ERROR_CLASS_HAS_WINDOWS 1412 -> EBUSY
//   Several Windows codes share one errno value where Linux draws no line
//   between them (file/path not found; file exists/already exists).
// - Thread-local: any thread, each sees only its own value.

#include <cerrno>

namespace platform {

int GetLastError();
void SetLastError(int code);

namespace error {
constexpr int kSuccess = 0;
constexpr int kFileNotFound = ENOENT;
constexpr int kPathNotFound = ENOENT;
constexpr int kAccessDenied = EACCES;
constexpr int kInvalidHandle = EBADF;
constexpr int kWriteFault = EIO;
constexpr int kFileExists = EEXIST;
constexpr int kInvalidParameter = EINVAL;
constexpr int kCallNotImplemented = ENOSYS;
constexpr int kBufferOverflow = ENOBUFS;
constexpr int kNegativeSeek = EINVAL;
constexpr int kBadPathName = EINVAL;
constexpr int kAlreadyExists = EEXIST;
constexpr int kInvalidWindowHandle = EBADF;
constexpr int kCannotFindWindowClass = ENOENT;
constexpr int kClassAlreadyExists = EEXIST;
constexpr int kClassHasWindows = EBUSY;
}  // namespace error

}  // namespace platform
