#include "platform/LocalAddress.h"

#include <gtest/gtest.h>

namespace {

// Only names that resolve without asking a name server.
TEST(LocalAddressTest, GivesTheFirstIpv4AddressOfAName)
{
    EXPECT_EQ(platform::FirstIpv4Address("localhost"), "127.0.0.1");
    EXPECT_EQ(platform::FirstIpv4Address("127.0.0.9"), "127.0.0.9");
    EXPECT_EQ(platform::FirstIpv4Address("::1"), "");
    EXPECT_EQ(platform::FirstIpv4Address(""), "");
}

}  // namespace
