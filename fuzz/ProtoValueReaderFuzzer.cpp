// Feeds arbitrary bytes to the ProtoValue binary reader. Whatever it
// accepts must write back and read again to the same value: the second
// round's bytes equal the first round's.

#include "core/ProtoValueBinary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ProtoValue first;
    if (!Deserialize(input, first)) {
        return 0;
    }
    std::string firstBytes;
    if (!Serialize(first, firstBytes)) {
        std::abort();
    }
    ProtoValue second;
    if (!Deserialize(firstBytes, second)) {
        std::abort();
    }
    std::string secondBytes;
    if (!Serialize(second, secondBytes) || secondBytes != firstBytes) {
        std::abort();
    }
    return 0;
}
