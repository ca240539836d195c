/*
 * Tests CommonUtils path helpers inside a temporary Wine prefix: the program's folder as a Z:
 * path, fixed special-folder paths, free space of the drive named by a path's first two
 * characters, and conversion of file-time ticks to Unix seconds.
 */
#include "support/ScopedWinePrefix.h"
#include "support/TempDir.h"
#include "util/SystemPaths.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(SystemPathsTest, ModuleDirIsTheProgramsFolderAsAWindowsPath)
{
    ScopedWinePrefix prefix;
    std::wstring expected = L"Z:";
    for (const fs::path& part : fs::canonical("/proc/self/exe").parent_path().relative_path()) {
        expected += L"\\" + part.wstring();
    }
    EXPECT_EQ(CommonUtils::GetModuleDir(), expected);
}

TEST(SystemPathsTest, SpecialFolders)
{
    // Two ids map to fixed paths under C:, and an id without a mapping gives an empty string.
    EXPECT_EQ(CommonUtils::GetSpecialFolderPath(0x2e), L"C:\\users\\Public\\Documents");
    EXPECT_EQ(CommonUtils::GetSpecialFolderPath(0x23), L"C:\\ProgramData");
    EXPECT_EQ(CommonUtils::GetSpecialFolderPath(0x05), L"");
}

// /dev is a file system nobody fills during a test run, so its figure is
// stable between the two readings.
TEST(SystemPathsTest, FreeSpaceOfTheDriveNamedByTheFirstTwoCharacters)
{
    ScopedWinePrefix prefix;
    TempDir data;
    prefix.AddDrive(L'D', "/dev");
    prefix.AddDrive(L'E', data.Path());
    struct statvfs info {};
    ASSERT_EQ(statvfs("/dev", &info), 0);
    // f_bavail * f_frsize is the space available to unprivileged users; the function must report
    // the same figure.
    const uint64_t devFree = uint64_t{info.f_bavail} * info.f_frsize;

    // Only the drive letter matters, so the path under it need not exist and a lowercase letter
    // works. An unmapped drive, or text shorter than two characters, gives 0.
    EXPECT_EQ(CommonUtils::GetFreeDiskSpace(L"D:\\诺瓦网络\\诺瓦星阵"), devFree);
    EXPECT_EQ(CommonUtils::GetFreeDiskSpace(L"d:"), devFree);
    EXPECT_GT(CommonUtils::GetFreeDiskSpace(L"E:\\not\\yet\\there"), 0u);
    EXPECT_EQ(CommonUtils::GetFreeDiskSpace(L"Q:\\诺瓦网络"), 0u);
    EXPECT_EQ(CommonUtils::GetFreeDiskSpace(L"D"), 0u);
    EXPECT_EQ(CommonUtils::GetFreeDiskSpace(L""), 0u);
}

TEST(SystemPathsTest, FileTimeToUnixTime)
{
    struct Case {
        uint64_t fileTime;
        int64_t seconds;
    };
    // Ten million ticks make one second, and extra ticks are dropped. 116444736009999999 is
    // 9,999,999 ticks past the zero point, so it still gives 0. The 1234567 ticks in the last case
    // vanish the same way.
    const Case cases[] = {
        {116444736000000000ull, 0},
        {116444736009999999ull, 0},
        {116444736010000000ull, 1},
        {(1700000000ull + 11644473600ull) * 10000000ull + 1234567ull, 1700000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommonUtils::FileTimeToUnixTime(c.fileTime), c.seconds) << c.fileTime;
    }
}

}  // namespace
