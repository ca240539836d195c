/*
 * Wraps platform process calls. RunProgram starts a process and copies its id into an optional
 * record. FindProcessByPath and KillProcessesByName walk the listed process ids, read each
 * executable's path and compare it, by case-insensitive prefix or by exact file name respectively.
 */
#include "util/ProcessUtils.h"

#include "logger/Log.h"
#include "platform/Process.h"
#include "platform/ThreadIds.h"
#include "util/StringUtils.h"

namespace CommonUtils {
namespace {

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    // Only the first prefix.size() characters are lowered and compared, so "C:\Games" matches
    // "c:\games\x\a.exe".
    return StringUtils::ToLower(text.substr(0, prefix.size())) == StringUtils::ToLower(prefix);
}

std::wstring FileNameOf(const std::wstring& windowsPath)
{
    // Either kind of slash counts, so "C:\a/b.exe" gives "b.exe"; a path without any slash is
    // returned whole.
    const std::size_t slash = windowsPath.find_last_of(L"\\/");
    return slash == std::wstring::npos ? windowsPath : windowsPath.substr(slash + 1);
}

}  // namespace

int RunProgram(ProcessRecord* record, const std::wstring& applicationPath, const std::wstring& commandLine)
{
    platform::Process process;
    if (const int error = platform::Process::Start(applicationPath, commandLine, process); error != 0) {
        return error;
    }
    if (record != nullptr) {
        record->processId = static_cast<uint32_t>(process.Id());
        record->threadId = static_cast<uint32_t>(process.Id());
    }
    return 0;
}

uint32_t FindProcessByPath(const std::wstring& prefix)
{
    if (prefix.empty()) {
        return 0;
    }
    const int self = static_cast<int>(platform::CurrentProcessId());
    for (const int pid : platform::ListProcessIds()) {
        // Skipping this process means the caller is never reported as its own match.
        if (pid == self) {
            continue;
        }
        const std::optional<std::wstring> image = platform::GetProcessImagePath(pid);
        if (image && StartsWithNoCase(*image, prefix)) {
            return static_cast<uint32_t>(pid);
        }
    }
    return 0;
}

int KillProcessesByName(const std::wstring& name)
{
    int count = 0;
    for (const int pid : platform::ListProcessIds()) {
        const std::optional<std::wstring> image = platform::GetProcessImagePath(pid);
        if (!image || FileNameOf(*image) != name) {
            continue;
        }
        // The process is counted before it is opened, so the result includes processes that could
        // not be opened or ended.
        ++count;
        platform::Process process = platform::Process::Open(pid, platform::Process::Access::kTerminate);
        if (!process.IsValid()) {
            LOG_ERROR(L"OpenProcess Error!");
            continue;
        }
        process.Terminate();
    }
    return count;
}

}  // namespace CommonUtils
