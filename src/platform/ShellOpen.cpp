/*
 * Checks a URL against a narrow rule and, only when it passes, starts xdg-open with the URL as its
 * single argument. IsOpenableWebUrl matches the scheme without regard to ASCII case and scans
 * every character; OpenWebPage calls it before building the launch plan.
 */
#include "platform/ShellOpen.h"

#include "platform/LastError.h"
#include "platform/Utf.h"

#include <algorithm>

namespace platform {
namespace {

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        wchar_t c = text[i];
        // Only ASCII capitals are folded, so `prefix` must be given in lower case.
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool IsRefusedCharacter(wchar_t c)
{
    // Refuses the zero character, control characters, the space, DEL and the C1 controls 0x80 to
    // 0x9F.
    return c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

}  // namespace

bool IsOpenableWebUrl(std::wstring_view url)
{
    std::size_t schemeLength = 0;
    if (StartsWithNoCase(url, L"http://")) {
        schemeLength = 7;
    } else if (StartsWithNoCase(url, L"https://")) {
        schemeLength = 8;
    } else {
        return false;
    }
    if (url.size() == schemeLength) {
        return false;
    }
    return std::none_of(url.begin(), url.end(), IsRefusedCharacter);
}

int OpenWebPage(std::wstring_view url, Process* started)
{
    if (!IsOpenableWebUrl(url)) {
        SetLastError(error::kInvalidParameter);
        return error::kInvalidParameter;
    }
    LaunchPlan plan;
    plan.file = "xdg-open";
    plan.argv = {"xdg-open", WideToUtf8(url)};
    Process process;
    if (const int error = Process::Start(plan, process); error != 0) {
        return error;
    }
    // The process is handed over only after a successful start; on failure `started` is left
    // untouched.
    if (started != nullptr) {
        *started = std::move(process);
    }
    return 0;
}

}  // namespace platform
