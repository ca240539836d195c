#include "logger/TraceLogger.h"

#include "platform/DebugOutput.h"

TraceLogger::TraceLogger()
{
    SetFormat(std::make_unique<LogFormat>());
}

void TraceLogger::SetEnabled(bool enabled)
{
    CAutoLock guard(Lock());
    enabled_ = enabled;
}

void TraceLogger::Output(const std::wstring& line)
{
    // Runs under the base lock, so lines from different threads reach the debugger output one at a
    // time.
    platform::OutputDebugString(line);
}

bool TraceLogger::IsReady()
{
    return HasFormat() && enabled_;
}
