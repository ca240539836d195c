/*
 * Keeps one error code per thread, starting at kSuccess, behind two accessors.
 */
#include "platform/LastError.h"

namespace platform {

namespace {
thread_local int lastError = error::kSuccess;
}  // namespace

int GetLastError()
{
    return lastError;
}

void SetLastError(int code)
{
    lastError = code;
}

}  // namespace platform
