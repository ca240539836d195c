#pragma once
// The two human-readable values that reach the window, the engine's texts
// and the statistics: a byte count with a unit, and a local date-time.
//
// Contract
// - FormatFileSize(bytes, spaced): up to 999 bytes "%.0f B"; otherwise the
//   first unit k in KB, MB, GB, TB (k = 1..4) with bytes < 1000 * 1024^k
//   (TB when none), printed as bytes / 1024^k with "%.2f KB" etc. The
//   thresholds are 1000-based and the divisors 1024-based on purpose:
//   1000 bytes show as "0.98 KB", 1023999 as "1000.00 KB". With spaced
//   false the space before the unit is left out ("1.00MB").
// - FormatTime(seconds since 1970-01-01 UTC): "%d-%02d-%02d %02d:%02d:%02d"
//   in the process's local time zone (TZ); an empty text when the time
//   cannot be converted.
// - Numbers use "." as the decimal point whatever the locale.
// - Pure; any thread (the local-time conversion is the reentrant one).

#include <cstdint>
#include <string>

namespace CommonUtils {

std::wstring FormatFileSize(uint64_t bytes, bool spaced);
std::wstring FormatTime(int64_t secondsSince1970);

}  // namespace CommonUtils
