#pragma once
// TraceLogger: the log sink that writes lines to the debugger output, which
// on Linux is standard error (platform::OutputDebugString).
//
// Contract
// - Enabled after construction: live from its first use. IsReady() is true
//   while a format is set and the logger is enabled; SetEnabled(false)
//   silences it (tests use this to keep their output clean).
// - Each line goes out as UTF-8 through one OutputDebugString call; errors
//   are ignored.
// - The process-wide instance is CSingleton<TraceLogger>::Instance();
//   tests may construct their own. Any thread; every operation takes the
//   lock.

#include "logger/BaseLogger.h"

class TraceLogger : public BaseLogger {
public:
    TraceLogger();

    void SetEnabled(bool enabled);

protected:
    // BaseLogger
    void Output(const std::wstring& line) override;
    bool IsReady() override;

private:
    bool enabled_ = true;
};
