/*
 * Checks that ReadMacByAdapters takes the hardware address of the first adapter that is both up
 * and has one, written as twelve lowercase hex digits. Other adapters fall to the SNMP reader's
 * answer, which is null on Linux. The returned pointer refers to storage that the next call
 * reuses.
 */
#include "netinfo/AdapterMacReader.h"

#include "netinfo/SnmpMacReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::NetworkAdapter;

// Builds an adapter with only the three fields the reader looks at.
NetworkAdapter Adapter(const char* name, bool up, std::vector<uint8_t> address)
{
    NetworkAdapter adapter;
    adapter.name = name;
    adapter.up = up;
    adapter.hardwareAddress = std::move(address);
    return adapter;
}

const std::vector<uint8_t> kEthernet = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

TEST(AdapterMacReaderTest, TakesTheFirstAdapterThatIsUpWithAnAddress)
{
    const struct {
        const char* what;
        std::vector<NetworkAdapter> adapters;
        const wchar_t* mac;  // null: the SNMP reader's answer
    } cases[] = {
        {"one Ethernet adapter", {Adapter("eth0", true, kEthernet)}, L"001a2b3c4d5e"},
        {"a tunnel before it",
         {Adapter("tun0", true, {}), Adapter("eth0", true, kEthernet), Adapter("eth1", true, {1, 2, 3, 4, 5, 6})},
         L"001a2b3c4d5e"},
        {"a down adapter before it", {Adapter("wlan0", false, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}), Adapter("eth0", true, kEthernet)},
         L"001a2b3c4d5e"},
        {"a long address", {Adapter("ib0", true, {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 1, 2})}, L"fe8000000000"},
        {"a short address", {Adapter("x0", true, {0xAB, 0xCD})}, L"abcd00000000"},
        {"only a tunnel is up", {Adapter("tun0", true, {}), Adapter("eth0", false, kEthernet)}, nullptr},
        {"no adapters", {}, nullptr},
    };
    // Only the first six bytes are used, and shorter addresses are padded with zero bytes. For
    // example {0xAB, 0xCD} gives abcd00000000.
    for (const auto& c : cases) {
        const wchar_t* mac = ReadMacByAdapters(c.adapters);
        if (c.mac == nullptr) {
            // This compares pointers, so on Linux both sides are null.
            EXPECT_EQ(mac, ReadMacBySnmp()) << c.what;
        } else {
            ASSERT_NE(mac, nullptr) << c.what;
            EXPECT_EQ(std::wstring(mac), c.mac) << c.what;
        }
    }
}

TEST(AdapterMacReaderTest, ALaterWalkThatFindsNothingDoesNotRepeatAnEarlierAnswer)
{
    const wchar_t* first = ReadMacByAdapters({Adapter("eth0", true, kEthernet)});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::wstring(first), L"001a2b3c4d5e");
    EXPECT_EQ(ReadMacByAdapters({Adapter("tun0", true, {})}), nullptr);
    // first still points at the same buffer, which the empty walk cleared instead of leaving the
    // old answer in it.
    EXPECT_EQ(std::wstring(first), L"");
}

TEST(SnmpMacReaderTest, HasNoAgentOnLinux)
{
    EXPECT_EQ(ReadMacBySnmp(), nullptr);
}

}  // namespace
