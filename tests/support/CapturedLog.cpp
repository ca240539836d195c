/*
 * Implements CapturedLog by pointing the process-wide FileLogger at log.txt in its own temporary
 * directory and silencing TraceLogger until the destructor restores both.
 */
#include "support/CapturedLog.h"

#include <stdexcept>

#include "logger/FileLogger.h"
#include "logger/TraceLogger.h"
#include "support/FileContents.h"
#include "thread/CSingleton.h"

CapturedLog::CapturedLog() : path_(dir_.Path() / "log.txt")
{
    // Throwing here happens before the trace log is disabled, so a failed construction leaves
    // nothing to restore.
    if (!CSingleton<FileLogger>::Instance().Open(path_)) {
        throw std::runtime_error("cannot open the file log at " + path_.string());
    }
    CSingleton<TraceLogger>::Instance().SetEnabled(false);
}

CapturedLog::~CapturedLog()
{
    CSingleton<TraceLogger>::Instance().SetEnabled(true);
    CSingleton<FileLogger>::Instance().Close();
}

std::wstring CapturedLog::Text() const
{
    return ReadUtf16LeFile(path_);
}
