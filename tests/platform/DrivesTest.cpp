/*
 * Tests drive listing, drive typing and free-space queries inside a ScopedWinePrefix, where drive
 * letters map to host folders. Each test gets a fresh prefix and a temporary data folder.
 */
#include "platform/Drives.h"
#include "platform/LastError.h"
#include "support/ScopedWinePrefix.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace Drives = platform::Drives;

namespace {

class DrivesTest : public ::testing::Test {
protected:
    ScopedWinePrefix prefix;
    TempDir data;
};

TEST_F(DrivesTest, ExistingDrivesAreFixedAndDanglingOnesAreNoDrives)
{
    prefix.AddDrive(L'D', data.Path());
    prefix.AddDrive(L'e', data.Path() / "unplugged");

    // C: and Z: come from the prefix itself, and the e drive is left out because its target folder
    // does not exist.
    EXPECT_EQ(Drives::LogicalDriveRoots(), (std::vector<std::wstring>{L"C:\\", L"D:\\", L"Z:\\"}));

    struct Case {
        const wchar_t* root;
        Drives::DriveType type;
    };
    // A root may use either letter case, a backslash, a slash or nothing after the colon. A path
    // below the root, an empty string or a non-letter drive is not a root.
    const Case cases[] = {
        {L"C:\\", Drives::DriveType::Fixed},     {L"d:", Drives::DriveType::Fixed},
        {L"D:/", Drives::DriveType::Fixed},      {L"E:\\", Drives::DriveType::NoRootDir},
        {L"F:\\", Drives::DriveType::NoRootDir}, {L"D:\\x", Drives::DriveType::NoRootDir},
        {L"", Drives::DriveType::NoRootDir},     {L"1:\\", Drives::DriveType::NoRootDir},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Drives::GetDriveType(c.root), c.type) << c.root;
    }
}

// /dev is a file system nobody fills during a test run, so its figure is
// stable between the two readings.
TEST_F(DrivesTest, FreeBytesAreTheBlocksAvailableToTheCaller)
{
    prefix.AddDrive(L'D', "/dev");
    struct statvfs info {};
    ASSERT_EQ(statvfs("/dev", &info), 0);
    // Free space is the blocks available to an unprivileged caller times the fragment size.
    EXPECT_EQ(Drives::FreeBytesAvailable(L"D:"), uint64_t{info.f_bavail} * info.f_frsize);

    prefix.AddDrive(L'E', data.Path());
    const auto tempSpace = Drives::FreeBytesAvailable(L"E:\\");
    ASSERT_TRUE(tempSpace.has_value());
    EXPECT_GT(*tempSpace, 0u);

    platform::SetLastError(0);
    // An unmapped drive gives no value and sets kPathNotFound.
    EXPECT_EQ(Drives::FreeBytesAvailable(L"Q:"), std::nullopt);
    EXPECT_EQ(platform::GetLastError(), platform::error::kPathNotFound);
}

}  // namespace
