// Feeds arbitrary text to the Windows command-line splitter. Every argument
// after the first, quoted again, must split back to itself.

#include "platform/CommandLine.h"
#include "platform/Utf.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::wstring line =
        platform::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::vector<std::wstring> args = platform::SplitCommandLine(line);
    if (args.empty()) {
        return 0;
    }
    std::wstring rebuilt = L"program";
    for (std::size_t i = 1; i < args.size(); ++i) {
        rebuilt += L" " + platform::QuoteArgument(args[i]);
    }
    std::vector<std::wstring> again = platform::SplitCommandLine(rebuilt);
    again.front() = args.front();
    if (again != args) {
        std::abort();
    }
    return 0;
}
