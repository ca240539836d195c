// Feeds arbitrary bytes to the os-release decoder; a value it finds is
// never longer than the text it came from.

#include "platform/OsRelease.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string_view key : {"PRETTY_NAME", "NAME", ""}) {
        const std::optional<std::string> value = platform::FindOsReleaseValue(text, key);
        if (value && value->size() > size) {
            std::abort();
        }
    }
    return 0;
}
