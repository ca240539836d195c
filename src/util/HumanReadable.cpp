/*
 * Turns a byte count into a short text with a unit, and a Unix time into a local date-time text.
 * Both go through StringUtils::FormatWide, so the decimal point stays "." whatever the locale.
 */
#include "util/HumanReadable.h"

#include <ctime>

#include "util/StringUtils.h"

namespace CommonUtils {

std::wstring FormatFileSize(uint64_t bytes, bool spaced)
{
    static const wchar_t* const kSpaced[] = {L"%.0f B", L"%.2f KB", L"%.2f MB", L"%.2f GB", L"%.2f TB"};
    static const wchar_t* const kPacked[] = {L"%.0fB", L"%.2fKB", L"%.2fMB", L"%.2fGB", L"%.2fTB"};
    constexpr int kLastUnit = 4;

    int unit = 0;
    uint64_t divisor = 1;
    if (bytes > 999) {
        unit = 1;
        divisor = 1024;
        // Thresholds grow by 1000 and divisors by 1024: 1000 bytes stay in KB (0.98 KB), while
        // 1024000 moves to MB (0.98 MB). Stopping at TB keeps 1000 * divisor within 64 bits.
        while (unit < kLastUnit && bytes >= 1000 * divisor) {
            ++unit;
            divisor *= 1024;
        }
    }
    const double value = static_cast<double>(bytes) / static_cast<double>(divisor);
    return StringUtils::FormatWide(spaced ? kSpaced[unit] : kPacked[unit], value);
}

std::wstring FormatTime(int64_t secondsSince1970)
{
    const auto time = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    if (!localtime_r(&time, &local)) {
        return {};
    }
    return StringUtils::FormatWide(L"%d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                                   local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace CommonUtils
