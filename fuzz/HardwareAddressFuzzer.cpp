// Feeds arbitrary bytes to the decoder of a network interface's "address"
// file; an accepted address has at most the kernel's 32 bytes and prints
// back to the same text.

#include "platform/NetworkAdapters.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> bytes;
    if (!platform::ParseHardwareAddress(text, bytes)) {
        return 0;
    }
    if (bytes.size() > 32) {
        std::abort();
    }
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    std::string printed;
    for (const uint8_t byte : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        printed += printed.empty() ? pair : ":" + std::string(pair);
    }
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'F') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (printed != lower) {
        std::abort();
    }
    return 0;
}
