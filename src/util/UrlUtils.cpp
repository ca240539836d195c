/*
 * Takes URLs apart by plain scanning with no parser. AfterScheme drops everything up to the first
 * "://". The host is then the leading run of host characters, and the port is the digits after the
 * first colon. IsHttpsUrl picks the default port and also serves as the SortHttpsFirst predicate.
 */
#include "util/UrlUtils.h"

#include <algorithm>

#include "util/StringUtils.h"

namespace CommonUtils {
namespace {

std::wstring AfterScheme(const std::wstring& url)
{
    const size_t separator = url.find(L"://");
    // The +3 skips the "://" itself. Text without a separator is scanned from its start, so
    // "example.com:81" still yields host and port.
    return separator == std::wstring::npos ? url : url.substr(separator + 3);
}

bool IsHostCharacter(wchar_t c)
{
    return c == L'.' || c == L'-' || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

}  // namespace

bool IsHttpsUrl(const std::wstring& url)
{
    return url.size() > 5 && url.compare(0, 5, L"https") == 0;
}

std::wstring GetUrlHost(const std::wstring& url)
{
    const std::wstring rest = AfterScheme(url);
    const auto end = std::find_if_not(rest.begin(), rest.end(), IsHostCharacter);
    return std::wstring(rest.begin(), end);
}

int GetUrlPort(const std::wstring& url)
{
    const int defaultPort = IsHttpsUrl(url) ? 443 : 80;
    const std::wstring rest = AfterScheme(url);
    const size_t colon = rest.find(L':');
    if (colon == std::wstring::npos) {
        return defaultPort;
    }
    const auto begin = rest.begin() + static_cast<std::ptrdiff_t>(colon) + 1;
    const std::wstring digits(begin, std::find_if_not(begin, rest.end(), IsDigit));
    const int port = StringUtils::ToInt(digits);
    return port == 0 ? defaultPort : port;
}

bool IsIpAddress(const std::wstring& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c == L'.' || IsDigit(c); });
}

void SortHttpsFirst(std::vector<std::wstring>& urls)
{
    // stable_partition keeps the original relative order inside both the https group and the rest.
    std::stable_partition(urls.begin(), urls.end(), IsHttpsUrl);
}

}  // namespace CommonUtils
