#pragma once
// BaseLogger: builds a log line; its sinks (FileLogger, ConsoleLogger,
// TraceLogger) decide where the finished line goes.
//
// Contract
// - A line is, in this order and without separators: the level tag
//   ("[INFO]", "[WARN]", "[ERRO]" for levels 0, 1, 2; none for any other
//   level), then per LogFormat flags "[%Y-%m-%d %H:%M:%S]" in local time
//   directly followed by "[tick:%u]", "[pid:%d]", "[tid:%d]", then for the
//   positioned form "[%s:%d]" with the source file and line, then the
//   message, then "\r\n" when the format's newLine is set. There is no
//   level threshold.
// - Log(level, format, args...) formats the message as StringUtils::
//   FormatWide does, without any length limit. Info(text) and Error(text)
//   write text verbatim at level 0 and 2: a "%" in it is not a directive.
// - Every call takes the logger's own lock, then returns at once, before
//   any formatting, when IsReady() is false. The line is built and handed
//   to Output() under the lock, so lines from different threads never
//   interleave within one sink and the format cannot change mid-line.
// - SetFormat takes ownership of the new format and replaces the previous
//   one under the lock; a null format makes the logger silent.
// - Output errors are the sink's to ignore; nothing here reports failure.
// - Any thread. A sink must not log from its own Output (the lock is
//   re-entrant, so it would not deadlock, but the line would nest).

#include <memory>
#include <string>

#include "logger/LogFormat.h"
#include "thread/CAutoLock.h"
#include "thread/CLock.h"
#include "util/StringUtils.h"

class BaseLogger {
public:
    virtual ~BaseLogger();
    BaseLogger(const BaseLogger&) = delete;
    BaseLogger& operator=(const BaseLogger&) = delete;

    template <class... A>
    void Log(int level, const wchar_t* format, const A&... args)
    {
        CAutoLock guard(lock_);
        if (!IsReady()) {
            return;
        }
        WriteLine(level, nullptr, 0, StringUtils::FormatWide(format, args...));
    }

    template <class... A>
    void Log(int level, int line, const wchar_t* file, const wchar_t* format, const A&... args)
    {
        CAutoLock guard(lock_);
        if (!IsReady()) {
            return;
        }
        WriteLine(level, file ? file : L"", line, StringUtils::FormatWide(format, args...));
    }

    virtual void Info(const std::wstring& text);
    virtual void Error(const std::wstring& text);

    void SetFormat(std::unique_ptr<LogFormat> format);

protected:
    BaseLogger();

    // Hands one finished line to the medium. Called under the lock.
    virtual void Output(const std::wstring& line) = 0;
    // True when the sink may write now. Called under the lock.
    virtual bool IsReady() = 0;

    // True when a format is set; sinks add their own condition.
    bool HasFormat() const { return format_ != nullptr; }
    CLock& Lock() { return lock_; }

private:
    // Builds the line around `message` and calls Output. `file` is null for
    // the form without source position.
    void WriteLine(int level, const wchar_t* file, int line, const std::wstring& message);

    std::unique_ptr<LogFormat> format_;
    CLock lock_;
};
