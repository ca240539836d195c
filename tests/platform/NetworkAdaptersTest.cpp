/*
 * Builds interface directories in a temporary tree, each holding ifindex, operstate, addr_len and
 * address files, and checks that ListNetworkAdapters turns them into adapters in index order. It
 * also checks that ParseHardwareAddress accepts only colon-separated hex bytes. The listing test
 * mixes good, malformed and empty interfaces, so one run covers ordering, the up flag, the length
 * check and a missing root. The last test only checks the running machine's list for non-empty
 * names and address sizes.
 */
#include "platform/NetworkAdapters.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Writes the files of one interface as the kernel shows them; a missing
// entry leaves that file out.
void AddInterface(const fs::path& root, const std::string& name, const std::map<std::string, std::string>& files)
{
    // create_directories runs even for an empty map, which is how the "empty" interface exists
    // with no files at all.
    fs::create_directories(root / name);
    for (const auto& [file, content] : files) {
        // The temporary stream is closed at the end of this statement, so every file is complete
        // before the adapters are read.
        std::ofstream(root / name / file) << content;
    }
}

TEST(NetworkAdaptersTest, ReadsInterfacesInIndexOrder)
{
    TempDir root;
    AddInterface(root.Path(), "lo",
                 {{"ifindex", "1\n"}, {"operstate", "unknown\n"}, {"addr_len", "6\n"}, {"address", "00:00:00:00:00:00\n"}});
    AddInterface(root.Path(), "wlan0",
                 {{"ifindex", "4\n"}, {"operstate", "down\n"}, {"addr_len", "6\n"}, {"address", "AA:BB:CC:DD:EE:FF\n"}});
    AddInterface(root.Path(), "eth0",
                 {{"ifindex", "2\n"}, {"operstate", "up\n"}, {"addr_len", "6\n"}, {"address", "00:1a:2b:3c:4d:5e\n"}});
    AddInterface(root.Path(), "tun0", {{"ifindex", "10\n"}, {"operstate", "up\n"}, {"addr_len", "0\n"}, {"address", "\n"}});
    AddInterface(root.Path(), "bad0",
                 {{"ifindex", "3\n"}, {"operstate", "up\n"}, {"addr_len", "6\n"}, {"address", "00:1a:2b:3c:4d\n"}});
    AddInterface(root.Path(), "bad1",
                 {{"ifindex", "x\n"}, {"operstate", "up\n"}, {"addr_len", "99999999999\n"}, {"address", "zz\n"}});
    AddInterface(root.Path(), "empty", {});

    const std::vector<platform::NetworkAdapter> adapters = platform::ListNetworkAdapters(root.Path());
    std::vector<std::string> names;
    for (const platform::NetworkAdapter& adapter : adapters) {
        names.push_back(adapter.name);
    }
    // Known indices come first in ascending order (lo 1, eth0 2, bad0 3, wlan0 4, tun0 10), and
    // malformed interfaces are still listed. bad1, whose ifindex is "x", and empty, which has no
    // files, come after all of them.
    ASSERT_EQ(names, (std::vector<std::string>{"lo", "eth0", "bad0", "wlan0", "tun0", "bad1", "empty"}));

    // Only operstate "up" counts as up, so lo, which reports "unknown", stays down.
    EXPECT_FALSE(adapters[0].up);
    EXPECT_EQ(adapters[0].hardwareAddress, Bytes(6, 0));
    EXPECT_TRUE(adapters[1].up);
    EXPECT_EQ(adapters[1].index, 2);
    EXPECT_EQ(adapters[1].hardwareAddress, (Bytes{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}));
    // bad0 claims addr_len 6 but lists five bytes, and the mismatch yields no address rather than
    // a short one.
    EXPECT_TRUE(adapters[2].hardwareAddress.empty());
    EXPECT_FALSE(adapters[3].up);
    EXPECT_EQ(adapters[3].hardwareAddress, (Bytes{0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}));
    EXPECT_TRUE(adapters[4].up);
    EXPECT_TRUE(adapters[4].hardwareAddress.empty());
    // The unreadable ifindex "x" leaves index 0, and with an unusable addr_len and address no
    // bytes are kept.
    EXPECT_EQ(adapters[5].index, 0);
    EXPECT_TRUE(adapters[5].hardwareAddress.empty());
    EXPECT_FALSE(adapters[6].up);

    EXPECT_TRUE(platform::ListNetworkAdapters(root.Path() / "missing").empty());
}

TEST(NetworkAdaptersTest, DecodesHardwareAddresses)
{
    const struct {
        std::string text;
        bool ok;
        Bytes bytes;
    } cases[] = {
        {"00:1a:2b:3c:4d:5e\n", true, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}},
        {"FF", true, {0xff}},
        {"", true, {}},
        {"\n", true, {}},
        {"0", false, {}},
        {"00:", false, {}},
        {":00", false, {}},
        {"00-1a", false, {}},
        {"00:1g", false, {}},
        {"00:1a\n\n", false, {}},
    };
    for (const auto& c : cases) {
        // Seeding out with 0x42 shows that a successful parse replaces its contents instead of
        // appending to them.
        Bytes out = {0x42};
        EXPECT_EQ(platform::ParseHardwareAddress(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.bytes) << c.text;
        }
    }

    std::string longest;
    for (int i = 0; i < 32; ++i) {
        // 32 groups of ab is the longest address accepted, and one more group must fail.
        longest += i == 0 ? "ab" : ":ab";
    }
    Bytes out;
    EXPECT_TRUE(platform::ParseHardwareAddress(longest, out));
    EXPECT_EQ(out, Bytes(32, 0xab));
    EXPECT_FALSE(platform::ParseHardwareAddress(longest + ":ab", out));
}

TEST(NetworkAdaptersTest, ReadsTheMachinesInterfaces)
{
    for (const platform::NetworkAdapter& adapter : platform::ListNetworkAdapters()) {
        EXPECT_FALSE(adapter.name.empty());
        EXPECT_LE(adapter.hardwareAddress.size(), 32U);
    }
}

}  // namespace

