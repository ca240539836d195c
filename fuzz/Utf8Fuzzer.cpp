// Feeds arbitrary bytes to the UTF-8 and UTF-16 decoders and checks their
// promises: decoding never fails, re-encoding gives valid UTF-8 that decodes
// to the same text, and UTF-16 round-trips every decoded text.

#include "platform/Utf.h"
#include "util/StringUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring wide = platform::Utf8ToWide(bytes);
    Require(wide.size() <= bytes.size());
    for (const wchar_t c : wide) {
        const auto code = static_cast<uint32_t>(c);
        Require(code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF));
    }
    const std::string utf8 = platform::WideToUtf8(wide);
    Require(platform::Utf8ToWide(utf8) == wide);
    Require(platform::Utf16ToWide(platform::WideToUtf16(wide)) == wide);
    Require(StringUtils::WideToAnsi(wide) == utf8);

    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    Require(platform::WideToUtf16(platform::Utf16ToWide(units)) == units);
    return 0;
}
