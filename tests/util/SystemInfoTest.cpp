/*
 * Checks CommonUtils system queries on Linux: the kernel major version parsed from a release
 * string, Windows-only version questions that get fixed Linux answers, and the MAC address format
 * and caching.
 */
#include "util/SystemInfo.h"

#include "platform/OsRelease.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(SystemInfoTest, ReadsTheKernelMajorVersion)
{
    const struct {
        const char* release;
        int major;
    } cases[] = {
        {"6.1.0-18-amd64", 6}, {"5.10.0", 5}, {"10", 10}, {"4.19-rc1", 4}, {"", -1},
        {"x6.1", -1},          {"6a.1", -1},  {"1234.5", -1}, {".1", -1},
    };
    for (const auto& c : cases) {
        // The leading digits must be followed by the end, '.' or '-', so "6a.1" fails. A leading
        // non-digit or a four-digit major such as "1234" also gives the fallback -1.
        EXPECT_EQ(CommonUtils::KernelMajorFromRelease(c.release, -1), c.major) << c.release;
    }
    EXPECT_GE(CommonUtils::GetOSMajorVersion(), 1);
}

TEST(SystemInfoTest, AnswersTheWindowsOnlyQuestionsAsLinux)
{
    uint32_t major = 7, minor = 8, servicePack = 9;
    // The call returns false and leaves all three outputs at their sentinel values 7, 8 and 9.
    EXPECT_FALSE(CommonUtils::GetRealOSVersion(major, minor, servicePack));
    EXPECT_EQ(major, 7U);
    EXPECT_EQ(minor, 8U);
    EXPECT_EQ(servicePack, 9U);
    EXPECT_FALSE(CommonUtils::IsServerOS());
    EXPECT_TRUE(CommonUtils::EnableDebugPrivilege());
    EXPECT_EQ(CommonUtils::GetOSName(), platform::OsPrettyName());
}

TEST(SystemInfoTest, MacAddressIsTwelveHexDigitsOrEmptyAndCached)
{
    // The address is either empty or 12 lowercase hex digits, with no separators.
    const std::wstring mac = CommonUtils::GetMacAddress();
    if (!mac.empty()) {
        EXPECT_EQ(mac.size(), 12U);
        EXPECT_TRUE(std::all_of(mac.begin(), mac.end(),
                                [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); }))
            << mac;
    }
    // A second call returns the same value, the empty result included.
    EXPECT_EQ(CommonUtils::GetMacAddress(), mac);
}

}  // namespace
