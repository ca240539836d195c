#pragma once
// FileLogger: the log sink that writes lines to a file stream as UTF-16LE.
//
// Contract
// - Silent until a stream is opened: IsReady() is true while a format and
//   a stream are set.
// - Each line is written as its UTF-16 code units, 2 bytes each, little
//   endian, without a byte-order mark, in one block write followed by a
//   flush. Write errors are ignored.
// - Open(path) closes any previous stream and opens `path` for appending in
//   binary mode, creating it when missing; true when the stream is open,
//   false (and silent) when it could not be opened. Close() ends writing.
//   The logger owns the stream it opened and closes it on destruction.
// - The process-wide instance is CSingleton<FileLogger>::Instance(); tests
//   may construct their own. Any thread; every operation takes the lock.

#include <cstdio>
#include <filesystem>

#include "logger/BaseLogger.h"

class FileLogger : public BaseLogger {
public:
    FileLogger();
    ~FileLogger() override;

    bool Open(const std::filesystem::path& path);
    void Close();

protected:
    // BaseLogger
    void Output(const std::wstring& line) override;
    bool IsReady() override;

private:
    std::FILE* stream_ = nullptr;
};
