#pragma once
// Small helpers that take URLs apart, for the HTTP client, the download
// engine and the reports. They never fail: unusual input gives the results
// described, never an error.
//
// Contract
// - IsHttpsUrl: true when the URL is longer than five characters and starts
//   with "https" (case-sensitive: "HTTPS://x" is false, "https" alone too).
// - GetUrlHost: after the first "://" (or from the start when there is
//   none), the longest run of ".", "-", ASCII letters and digits. So a user
//   name before "@" is returned instead of the host, "1.2.3.4:81" gives
//   "1.2.3.4", and a bracketed IPv6 address gives an empty host.
// - GetUrlPort: after the first "://", the digits right after the first
//   ":" (even one in the path); when there is no ":" or the number is 0,
//   443 for an https URL and 80 otherwise. A number beyond int is clamped.
// - IsIpAddress: true when the text is not empty and holds only digits and
//   "." (so "...." is true; it is a cheap test, not a validation).
// - SortHttpsFirst: a stable reorder that puts the https URLs first; a list
//   without one is left as it is.
// - Pure; any thread.

#include <string>
#include <vector>

namespace CommonUtils {

bool IsHttpsUrl(const std::wstring& url);
std::wstring GetUrlHost(const std::wstring& url);
int GetUrlPort(const std::wstring& url);
bool IsIpAddress(const std::wstring& text);
void SortHttpsFirst(std::vector<std::wstring>& urls);

}  // namespace CommonUtils
