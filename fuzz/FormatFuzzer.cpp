// Feeds arbitrary bytes as a printf format, wide and 8-bit, against a fixed
// mix of argument types; the engine must never read outside its arguments
// or crash, whatever the directives ask for.

#include "platform/Utf.h"
#include "util/StringUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each directive may ask for a width of up to 2^20 characters; a short
    // format keeps the result within the fuzzer's memory limit.
    if (size > 256) {
        return 0;
    }
    const std::string format(reinterpret_cast<const char*>(data), size);
    const std::wstring wideFormat = platform::Utf8ToWide(format);
    const std::wstring wide = L"诺瓦";
    const std::string narrow = "text";
    const int64_t big = INT64_MIN;
    const double real = -1.5e300;
    const void* pointer = data;

    const std::wstring w = StringUtils::FormatWide(wideFormat.c_str(), 42, wide, narrow, big, real, pointer,
                                                   static_cast<const wchar_t*>(nullptr), 'c', 7u);
    const std::string n = StringUtils::Format(format.c_str(), narrow, -1, wide, real, pointer, big);
    (void)w;
    (void)n;
    return 0;
}
