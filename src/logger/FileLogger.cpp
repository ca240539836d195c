/*
 * Owns a stdio stream opened for appending and writes each line to it as UTF-16LE. Open and Close
 * take the lock, and Output runs only under the base lock after IsReady has confirmed that the
 * stream is open.
 */
#include "logger/FileLogger.h"

#include "platform/Utf.h"

FileLogger::FileLogger()
{
    SetFormat(std::make_unique<LogFormat>());
}

FileLogger::~FileLogger()
{
    Close();
}

bool FileLogger::Open(const std::filesystem::path& path)
{
    CAutoLock guard(Lock());
    Close();
    stream_ = std::fopen(path.c_str(), "ab");
    return stream_ != nullptr;
}

void FileLogger::Close()
{
    CAutoLock guard(Lock());
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

void FileLogger::Output(const std::wstring& line)
{
    const std::u16string units = platform::WideToUtf16(line);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        // Low byte first: U+00E9 is written as the bytes E9 00.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    std::fwrite(bytes.data(), 1, bytes.size(), stream_);
    std::fflush(stream_);
}

bool FileLogger::IsReady()
{
    return HasFormat() && stream_ != nullptr;
}
