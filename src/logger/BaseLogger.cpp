/*
 * Assembles a log line from the level tag, the optional time, tick, process and thread prefixes,
 * the source position and the message, then passes it to the sink's Output. Every public entry
 * point takes the lock and checks IsReady before it calls WriteLine, so WriteLine always runs
 * under the lock.
 */
#include "logger/BaseLogger.h"

#include <ctime>

#include "platform/ThreadIds.h"
#include "platform/Tick.h"

namespace {

const wchar_t* LevelTag(int level)
{
    switch (level) {
    case 0:
        return L"INFO";
    case 1:
        return L"WARN";
    case 2:
        return L"ERRO";
    default:
        // Levels other than 0, 1 and 2 get no tag at all, not an empty bracket.
        return nullptr;
    }
}

std::wstring LocalDateTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64] = {};
    const size_t length = std::strftime(buffer, sizeof(buffer), "[%Y-%m-%d %H:%M:%S]", &local);
    // The strftime format yields only digits and punctuation, so each byte is widened to one wide
    // character; a length of 0 gives an empty string.
    return std::wstring(buffer, buffer + length);
}

}  // namespace

BaseLogger::BaseLogger() = default;

BaseLogger::~BaseLogger() = default;

void BaseLogger::Info(const std::wstring& text)
{
    CAutoLock guard(lock_);
    if (!IsReady()) {
        return;
    }
    WriteLine(0, nullptr, 0, text);
}

void BaseLogger::Error(const std::wstring& text)
{
    CAutoLock guard(lock_);
    if (!IsReady()) {
        return;
    }
    WriteLine(2, nullptr, 0, text);
}

void BaseLogger::SetFormat(std::unique_ptr<LogFormat> format)
{
    CAutoLock guard(lock_);
    format_ = std::move(format);
}

void BaseLogger::WriteLine(int level, const wchar_t* file, int line, const std::wstring& message)
{
    if (!format_) {
        return;
    }
    const LogFormat& format = *format_;
    std::wstring text;
    if (const wchar_t* tag = LevelTag(level)) {
        text += StringUtils::FormatWide(L"[%4s]", tag);
    }
    if (format.flags & LogFormat::kTimeAndTick) {
        text += StringUtils::FormatWide(L"%s[tick:%u]", LocalDateTime(), platform::GetTickCount());
    }
    if (format.flags & LogFormat::kProcessId) {
        text += StringUtils::FormatWide(L"[pid:%d]", platform::CurrentProcessId());
    }
    if (format.flags & LogFormat::kThreadId) {
        text += StringUtils::FormatWide(L"[tid:%d]", platform::CurrentThreadId());
    }
    if (file) {
        text += StringUtils::FormatWide(L"[%s:%d]", file, line);
    }
    text += message;
    if (format.newLine) {
        text += L"\r\n";
    }
    Output(text);
}
