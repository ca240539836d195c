// Feeds arbitrary bytes to the INI reader as file contents and looks up the
// keys the installer reads; checks the result never exceeds the buffer.

#include "platform/IniReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// A code point above 0xFFFF needs a surrogate pair in UTF-16. For example, L"a" followed by
// U+1F600 counts 3 units.
std::size_t Utf16Units(const std::wstring& text)
{
    std::size_t units = 0;
    for (const wchar_t c : text) {
        units += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
    }
    return units;
}

void Check(const platform::IniReader& reader, std::wstring_view section, std::wstring_view key,
           std::size_t bufferSize)
{
    const std::wstring value = reader.GetString(section, key, L"default value", bufferSize);
    // The value plus its terminator must fit bufferSize units. For size 8 that allows at most 7
    // units. An empty value passes at any size, including 0.
    if (Utf16Units(value) + 1 > bufferSize && !value.empty()) {
        std::abort();
    }
    if (value.find(L'\0') != std::wstring::npos) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const platform::IniReader reader = platform::IniReader::FromBytes(bytes);
    // Sizes 0 and 1 leave no room for any character. Size 8 is shorter than the 13-character
    // default, and 2048 is roomy.
    for (const std::size_t bufferSize : {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{2048}}) {
        Check(reader, L"Install", L"Url", bufferSize);
        Check(reader, L"install", L"SSLUrl", bufferSize);
        Check(reader, L"Norva.com-Launcher", L"InstallPath", bufferSize);
        // Probes an empty section name as well as sections differing only in case.
        Check(reader, L"", L"Key", bufferSize);
    }
    return 0;
}
