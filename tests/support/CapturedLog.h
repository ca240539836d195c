#pragma once
// CapturedLog: sends the process's file log to a temporary file while it
// lives, keeps the trace log (standard error) quiet meanwhile, and reads
// back what was written.
//
// Contract
// - One at a time per process; the loggers are process-wide.
// - Text() decodes the UTF-16LE lines written so far; it may be called
//   while the object lives.
// - The destructor closes the file log and enables the trace log again.

#include <filesystem>
#include <string>

#include "support/TempDir.h"

class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::wstring Text() const;

private:
    TempDir dir_;
    std::filesystem::path path_;
};
