#pragma once
// The logging macros of every call site.
//
// Contract
// - LOG_INFO(format, args...) writes one line at level 0, LOG_ERROR at
//   level 2: first to the file logger with the source position (the
//   calling file's name as the compiler gives it, made wide, and the line),
//   then to the trace logger without it. The format is a wide printf format
//   with the conventions of StringUtils::FormatWide (%s takes a wide string).
// - The arguments are evaluated once, before either sink is called.
// - The two sinks are locked one after the other, never together, so the
//   two outputs of concurrent calls may be ordered differently.
// - Any thread.

#include "logger/FileLogger.h"
#include "logger/TraceLogger.h"
#include "thread/CSingleton.h"

template <class... A>
void WriteLogLine(int level, int line, const wchar_t* file, const wchar_t* format, const A&... args)
{
    CSingleton<FileLogger>::Instance().Log(level, line, file, format, args...);
    CSingleton<TraceLogger>::Instance().Log(level, format, args...);
}

#define LOG_INFO(format, ...) WriteLogLine(0, __LINE__, L"" __FILE__, format __VA_OPT__(, ) __VA_ARGS__)
#define LOG_ERROR(format, ...) WriteLogLine(2, __LINE__, L"" __FILE__, format __VA_OPT__(, ) __VA_ARGS__)
