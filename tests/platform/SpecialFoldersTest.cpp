/*
 * Checks that SpecialFolderPath returns fixed Windows paths for two folder ids and gives nullopt
 * with an invalid-parameter error for a third.
 */
#include "platform/LastError.h"
#include "platform/SpecialFolders.h"

#include <gtest/gtest.h>

namespace {

TEST(SpecialFoldersTest, KnownFoldersAreWinesPlaces)
{
    EXPECT_EQ(platform::SpecialFolderPath(0x2e), L"C:\\users\\Public\\Documents");
    EXPECT_EQ(platform::SpecialFolderPath(0x23), L"C:\\ProgramData");
    // The last error is cleared first, so only the failed lookup can have set it.
    platform::SetLastError(0);
    EXPECT_EQ(platform::SpecialFolderPath(0x1a), std::nullopt);
    EXPECT_EQ(platform::GetLastError(), platform::error::kInvalidParameter);
}

}  // namespace
