/*
 * Checks that CommonUtils::FormatFileSize compares against 1000 to choose a unit but divides by
 * 1024, and that FormatTime renders Unix seconds in the zone named by TZ. The size cases run as
 * one table. Each time case wraps its call in a ScopedTimeZone, so TZ is back to its earlier value
 * before the next case sets its own.
 */
#include "util/HumanReadable.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(FormatFileSize, ThousandBasedThresholdsWithBinaryDivisors)
{
    // Worked examples: 1000 bytes reaches the 1000 threshold, so it moves to KB and 1000/1024
    // prints as 0.98. 1023999 stays below 1000*1024, so it remains KB at 999.999, printed as
    // 1000.00. TB is the last unit, so UINT64_MAX / 1024^4 gives 16777216 with no larger unit.
    constexpr uint64_t kKiB = 1024;
    constexpr uint64_t kTiB = kKiB * kKiB * kKiB * kKiB;
    struct Case {
        uint64_t bytes;
        bool spaced;
        const wchar_t* want;
    } cases[] = {
        {0, true, L"0 B"},
        {0, false, L"0B"},
        {999, true, L"999 B"},
        {1000, true, L"0.98 KB"},
        {1023, false, L"1.00KB"},
        {1048576, false, L"1.00MB"},
        {1023999, true, L"1000.00 KB"},
        {1024000, true, L"0.98 MB"},
        {1000 * kKiB * kKiB - 1, true, L"1000.00 MB"},
        {1000 * kKiB * kKiB * kKiB - 1, true, L"1000.00 GB"},
        {5 * kKiB * kKiB * kKiB, false, L"5.00GB"},
        {999 * kTiB, true, L"999.00 TB"},
        {1000 * kTiB, true, L"1000.00 TB"},
        {UINT64_MAX, false, L"16777216.00TB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommonUtils::FormatFileSize(c.bytes, c.spaced), c.want) << c.bytes;
    }
}

// Sets TZ for one test and restores the previous value.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // An unset TZ and an empty TZ differ, so the old value is kept in an optional and the
        // destructor can unset the variable rather than set it empty.
        if (const char* old = std::getenv("TZ")) {
            saved_ = old;
        }
        setenv("TZ", zone, 1);
        // tzset makes the C runtime reread TZ; without it, local time conversion could keep the
        // previous zone.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // Copying is deleted so only one object ever restores TZ.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> saved_;
};

TEST(FormatTime, RendersLocalTime)
{
    struct Case {
        const char* zone;
        int64_t seconds;
        const wchar_t* want;
    } cases[] = {
        {"UTC0", 0, L"1970-01-01 00:00:00"},
        {"CST-8", 0, L"1970-01-01 08:00:00"},  // POSIX sign: UTC+8
        {"UTC0", 1700000000, L"2023-11-14 22:13:20"},
        {"CST-8", 1700000000, L"2023-11-15 06:13:20"},
        {"UTC0", 4102444799, L"2099-12-31 23:59:59"},
    };
    for (const Case& c : cases) {
        // Built inside the loop, so each case's zone is undone at the end of its iteration.
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(CommonUtils::FormatTime(c.seconds), c.want) << c.zone << " " << c.seconds;
    }
}

}  // namespace
