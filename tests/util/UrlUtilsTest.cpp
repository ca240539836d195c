/*
 * Table tests for the CommonUtils URL helpers: scheme detection, host and port extraction, a
 * character-only IP check, and a stable sort that puts https first.
 */
#include "util/UrlUtils.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace CommonUtils;

TEST(UrlUtils, SchemeHostAndPort)
{
    struct Case {
        const wchar_t* url;
        bool https;
        const wchar_t* host;
        int port;
    } cases[] = {
        {L"https://dl.example.com/a.exe", true, L"dl.example.com", 443},
        {L"http://127.0.0.2:0/x", false, L"127.0.0.2", 80},
        {L"http://host/p:81/q", false, L"host", 81},
        {L"http://host:8080/p:81", false, L"host", 8080},
        {L"https://host:/x", true, L"host", 443},
        {L"host.example:99/path", false, L"host.example", 99},
        {L"http://user@host:81", false, L"user", 81},
        {L"http://[::1]:8080/", false, L"", 80},  // the first colon is inside the brackets
        {L"https", false, L"https", 80},
        {L"HTTPS://UP.example", false, L"UP.example", 80},
        {L"", false, L"", 80},
        {L"http://h:99999999999/", false, L"h", 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsHttpsUrl(c.url), c.https) << c.url;
        EXPECT_EQ(GetUrlHost(c.url), c.host) << c.url;
        EXPECT_EQ(GetUrlPort(c.url), c.port) << c.url;
    }
}

TEST(UrlUtils, IsIpAddressIsACharacterTest)
{
    // Any non-empty run of digits and dots passes, even "....".
    EXPECT_TRUE(IsIpAddress(L"192.168.1.20"));
    EXPECT_TRUE(IsIpAddress(L"...."));
    EXPECT_FALSE(IsIpAddress(L"192.168.1.a"));
    EXPECT_FALSE(IsIpAddress(L""));
    EXPECT_FALSE(IsIpAddress(L"::1"));
}

TEST(UrlUtils, SortHttpsFirstIsStable)
{
    std::vector<std::wstring> urls{L"http://a", L"https://b", L"http://c", L"https://d"};
    SortHttpsFirst(urls);
    // https entries move to the front with their relative order kept: b before d, then a before c.
    EXPECT_EQ(urls, (std::vector<std::wstring>{L"https://b", L"https://d", L"http://a", L"http://c"}));

    std::vector<std::wstring> plain{L"http://z", L"http://y"};
    SortHttpsFirst(plain);
    EXPECT_EQ(plain, (std::vector<std::wstring>{L"http://z", L"http://y"}));
}

}  // namespace
