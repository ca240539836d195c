/*
 * Picks the first adapter that is up and has a hardware address, formats its first six bytes as
 * lowercase hex into a process-wide buffer, and falls back to the SNMP reader when no adapter
 * qualifies.
 */
#include "netinfo/AdapterMacReader.h"

#include "netinfo/SnmpMacReader.h"
#include "util/StringUtils.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t kMacTextChars = 20;
constexpr std::size_t kMacBytes = 6;

std::array<wchar_t, kMacTextChars> g_macText{};

}  // namespace

const wchar_t* ReadMacByAdapters(const std::vector<platform::NetworkAdapter>& adapters)
{
    g_macText.fill(L'\0');
    const auto found = std::find_if(adapters.begin(), adapters.end(), [](const platform::NetworkAdapter& adapter) {
        return adapter.up && !adapter.hardwareAddress.empty();
    });
    if (found == adapters.end()) {
        return ReadMacBySnmp();
    }
    std::array<unsigned, kMacBytes> bytes{};
    // Bytes past the sixth are ignored and missing ones stay 0, so the address 01 02 03 04 becomes
    // 010203040000.
    std::copy_n(found->hardwareAddress.begin(), std::min(kMacBytes, found->hardwareAddress.size()), bytes.begin());
    const std::wstring text = StringUtils::FormatWide(L"%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2],
                                                      bytes[3], bytes[4], bytes[5]);
    // The 12 hex digits fit within 19 characters, which leaves the buffer's last element as the
    // terminator.
    std::copy_n(text.begin(), std::min(text.size(), kMacTextChars - 1), g_macText.begin());
    return g_macText[0] != L'\0' ? g_macText.data() : ReadMacBySnmp();
}

const wchar_t* ReadMacByAdapters()
{
    return ReadMacByAdapters(platform::ListNetworkAdapters());
}
