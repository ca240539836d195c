// Feeds arbitrary bytes to the registry reader as a user.reg or system.reg
// text and reads the launcher's values in both views.

#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A found value's text must hold no embedded zero.
void Check(const platform::Registry& registry, platform::RegistryView view, std::wstring_view key,
           std::wstring_view name)
{
    const std::optional<platform::RegistryValue> value = registry.QueryValue(view, key, name);
    if (value && value->text.find(L'\0') != std::wstring::npos) {
        std::abort();
    }
    // The DWORD result is discarded; the call only has to run on this input without crashing.
    registry.ReadDword(view, key, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The same text is parsed once per hive, and each parse is queried in both views.
    for (const platform::RegistryHive hive :
         {platform::RegistryHive::CurrentUser, platform::RegistryHive::LocalMachine}) {
        const platform::Registry registry(text, hive);
        for (const platform::RegistryView view : {platform::RegistryView::Native, platform::RegistryView::Bits32}) {
            Check(registry, view, L"Software\\NorvaLauncher", L"InstPath");
            Check(registry, view, L"Software\\K", L"V");
            // An empty value name is probed alongside named ones.
            Check(registry, view, L"Software\\K", L"");
        }
    }
    return 0;
}
