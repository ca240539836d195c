/*
 * Answers the machine-fact queries on Linux. The Windows-only questions return fixed values, the
 * kernel major number is parsed from uname's release text, and the MAC address is read once and
 * cached for the process.
 */
#include "util/SystemInfo.h"

#include "netinfo/AdapterMacReader.h"
#include "platform/LocalAddress.h"
#include "platform/OsRelease.h"

#include <sys/utsname.h>

namespace CommonUtils {
namespace {

constexpr int kUnknownMajorVersion = 6;
constexpr std::size_t kMaxMajorDigits = 3;

}  // namespace

bool GetRealOSVersion(uint32_t& /*major*/, uint32_t& /*minor*/, uint32_t& /*servicePackMajor*/)
{
    return false;
}

bool IsServerOS()
{
    return false;
}

// Takes the leading decimal digits and then needs a '.' or the end after them. "6.1.0" gives 6,
// "6-rc1" gives fallback because '-' follows, and "" or "x6" gives fallback because no digit
// leads.
int KernelMajorFromRelease(const std::string& release, int fallback)
{
    std::size_t digits = 0;
    int value = 0;
    while (digits < release.size() && release[digits] >= '0' && release[digits] <= '9') {
        // Stops on the fourth digit before adding it, so "1234.5" gives fallback and the value
        // never gets past 999.
        if (digits == kMaxMajorDigits) {
            return fallback;
        }
        value = value * 10 + (release[digits] - '0');
        ++digits;
    }
    if (digits == 0 || (digits < release.size() && release[digits] != '.')) {
        return fallback;
    }
    return value;
}

int GetOSMajorVersion()
{
    utsname names{};
    if (uname(&names) != 0) {
        return kUnknownMajorVersion;
    }
    return KernelMajorFromRelease(names.release, kUnknownMajorVersion);
}

std::wstring GetOSName()
{
    return platform::OsPrettyName();
}

std::wstring GetMacAddress()
{
    // The lambda runs once under the thread-safe static initialisation. A null reader answer is
    // cached as an empty string, so an adapter that comes up later is not seen in this process.
    static const std::wstring cached = [] {
        const wchar_t* text = ReadMacByAdapters();
        return text != nullptr ? std::wstring(text) : std::wstring();
    }();
    return cached;
}

std::string GetLocalIp()
{
    return platform::LocalIpv4Address();
}

bool EnableDebugPrivilege()
{
    return true;
}

}  // namespace CommonUtils
