/*
 * Returns the kernel's thread and process ids, narrowed to 32 bits.
 */
#include "platform/ThreadIds.h"

#include <unistd.h>

namespace platform {

uint32_t CurrentThreadId()
{
    return static_cast<uint32_t>(gettid());
}

uint32_t CurrentProcessId()
{
    return static_cast<uint32_t>(getpid());
}

}  // namespace platform
