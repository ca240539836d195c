#include "logger/ConsoleLogger.h"

#include <cerrno>
#include <unistd.h>

#include "platform/Utf.h"

ConsoleLogger::ConsoleLogger()
{
    SetFormat(std::make_unique<LogFormat>());
}

void ConsoleLogger::SetEnabled(bool enabled)
{
    CAutoLock guard(Lock());
    enabled_ = enabled;
}

void ConsoleLogger::Output(const std::wstring& line)
{
    const std::string bytes = platform::WideToUtf8(line);
    size_t written = 0;
    // write may accept only part of the bytes. The loop resumes after what was written and retries
    // an interrupted call. It drops the rest of the line on any other error or on a zero return.
    while (written < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        written += static_cast<size_t>(n);
    }
}

bool ConsoleLogger::IsReady()
{
    return HasFormat() && enabled_;
}
