/*
 * Converts the text to UTF-8 once, then writes the bytes to standard error in a loop that resumes
 * after partial writes.
 */
#include "platform/DebugOutput.h"

#include <cerrno>
#include <unistd.h>

#include "platform/Utf.h"

namespace platform {

void OutputDebugString(const std::wstring& text)
{
    const std::string bytes = WideToUtf8(text);
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(STDERR_FILENO, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        // A short write moves the offset forward, so the next write sends only the unsent rest.
        written += static_cast<size_t>(n);
    }
}

}  // namespace platform
