/*
 * Tests the mapping between Windows paths and native paths through a Wine prefix's dosdevices
 * links, using a ScopedWinePrefix whose drive links tests can add or remove. ToNativePath must
 * match drive letters case-insensitively, collapse empty, '.' and '..' components without climbing
 * above the drive root, and adopt the on-disk case of existing names. It must refuse drive-less
 * paths and paths with illegal characters, setting path-not-found. ToWindowsPath must choose the
 * drive whose target is the longest prefix of the native path. The layout tests check that
 * WinePrefixDir creates a minimal prefix, taken from WINEPREFIX or from HOME/.wine.
 */
#include "platform/LastError.h"
#include "platform/WinePrefix.h"
#include "support/ScopedWinePrefix.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

class WinePrefixTest : public ::testing::Test {
protected:
    ScopedWinePrefix prefix;
    // Expected native paths lie under dosdevices/<letter>:, not under the link targets, because
    // ToNativePath returns the path through the link.
    fs::path Dos(const char* drive) const { return prefix.Dir() / "dosdevices" / drive; }
};

TEST_F(WinePrefixTest, MapsWindowsPathsOntoDosdevices)
{
    const fs::path d = Dos("d:");
    struct Case {
        const wchar_t* windows;
        fs::path native;
    };
    // Backslashes and slashes both separate components, repeated separators and '.' vanish, and
    // '..' stops at the drive root, so D:\..\..\etc stays on D:. A path that already starts with
    // '/' comes back unchanged.
    const Case cases[] = {
        {L"D:\\a\\b", d / "a" / "b"},
        {L"d:/a/b", d / "a" / "b"},
        {L"D:", d},
        {L"D:\\", d},
        {L"D:\\a\\\\b\\", d / "a" / "b"},
        {L"D:\\a\\.\\b", d / "a" / "b"},
        {L"D:\\a\\..\\b", d / "b"},
        {L"D:\\..\\..\\etc", d / "etc"},
        {L"C:\\诺瓦网络\\诺瓦星阵", Dos("c:") / "诺瓦网络" / "诺瓦星阵"},
        {L"/tmp/x", "/tmp/x"},
    };
    for (const Case& c : cases) {
        const auto native = platform::ToNativePath(c.windows);
        ASSERT_TRUE(native.has_value()) << c.windows;
        EXPECT_EQ(*native, c.native);
    }
}

TEST_F(WinePrefixTest, RefusesPathsWithoutADrive)
{
    // Refused: empty, relative, rooted without a drive, UNC and device-prefixed paths, the
    // drive-relative D:a, a non-letter drive, and any component holding a wildcard or reserved
    // character.
    const wchar_t* refused[] = {
        L"",        L"a\\b",         L"\\a\\b",   L"\\\\server\\share\\x", L"\\\\?\\C:\\x",
        L"D:a",     L"1:\\a",        L"D:\\a*b", L"D:\\a\\b?",            L"D:\\a:b",
        L"D:\\a|b", L"D:\\a<b>",     L"D:\\\"a\"",
    };
    for (const wchar_t* path : refused) {
        platform::SetLastError(0);
        EXPECT_FALSE(platform::ToNativePath(path).has_value()) << path;
        EXPECT_EQ(platform::GetLastError(), platform::error::kPathNotFound) << path;
    }
    // An embedded NUL, passed with an explicit length of 7, must also be refused; the last error
    // is not checked here.
    EXPECT_FALSE(platform::ToNativePath(std::wstring(L"D:\\a\0b", 7)).has_value());
}

TEST_F(WinePrefixTest, FindsExistingNamesIgnoringCase)
{
    fs::create_directories(prefix.DriveC() / "Program Files" / "Norva");
    // Components that exist take their on-disk spelling, while the missing ones keep the spelling
    // they were given.
    const auto native = platform::ToNativePath(L"c:\\PROGRAM FILES\\norva\\Missing\\x.txt");
    ASSERT_TRUE(native.has_value());
    EXPECT_EQ(*native, Dos("c:") / "Program Files" / "Norva" / "Missing" / "x.txt");
}

TEST_F(WinePrefixTest, MapsNativePathsBackThroughTheLongestDrive)
{
    TempDir data;
    fs::create_directories(data.Path() / "games" / "诺瓦");
    prefix.AddDrive(L'D', data.Path());
    // E points inside D's target, so paths under games must map through E, the longer match, and
    // other paths under data through D.
    prefix.AddDrive(L'E', data.Path() / "games");
    fs::create_directories(prefix.DriveC() / "users");

    struct Case {
        fs::path native;
        std::wstring windows;
    };
    const Case cases[] = {
        {data.Path(), L"D:\\"},
        {data.Path() / "games", L"E:\\"},
        {data.Path() / "games" / "诺瓦" / "x.exe", L"E:\\诺瓦\\x.exe"},
        {data.Path() / "other" / "y", L"D:\\other\\y"},
        {prefix.DriveC() / "users", L"C:\\users"},
        {Dos("c:") / "users", L"C:\\users"},
        {"/", L"Z:\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ToWindowsPath(c.native), c.windows) << c.native;
    }
    const auto roundTrip = platform::ToNativePath(L"E:\\诺瓦\\x.exe");
    ASSERT_TRUE(roundTrip.has_value());
    EXPECT_EQ(platform::ToWindowsPath(*roundTrip), L"E:\\诺瓦\\x.exe");
}

TEST_F(WinePrefixTest, PathsOutsideEveryDriveHaveNoWindowsName)
{
    // With the z: link gone no drive covers /usr/bin, so the result is an empty string with
    // path-not-found.
    prefix.RemoveDrive(L'z');
    platform::SetLastError(0);
    EXPECT_EQ(platform::ToWindowsPath("/usr/bin"), L"");
    EXPECT_EQ(platform::GetLastError(), platform::error::kPathNotFound);
}

TEST_F(WinePrefixTest, ListsDriveLinksInLetterOrder)
{
    TempDir data;
    prefix.AddDrive(L'q', data.Path());
    prefix.AddDrive(L'D', data.Path() / "missing");
    std::wstring letters;
    for (const platform::DriveLink& link : platform::DriveLinks()) {
        letters += link.letter;
    }
    // Letters come back upper-case and sorted, and D is listed even though its target does not
    // exist; C and Z come from the fixture.
    EXPECT_EQ(letters, L"CDQZ");
}

TEST(WinePrefixLayoutTest, CreatesTheMinimalLayoutWhereNoPrefixExists)
{
    TempDir home;
    ScopedWinePrefix restoreAfter;
    const fs::path fresh = home.Path() / "new-prefix";
    // WINEPREFIX names a directory that does not exist yet, so WinePrefixDir has to create it.
    setenv("WINEPREFIX", fresh.c_str(), 1);

    EXPECT_EQ(platform::WinePrefixDir(), fresh);
    EXPECT_TRUE(fs::is_directory(fresh / "drive_c"));
    // c: must be the relative link ../drive_c and z: must point at the filesystem root.
    EXPECT_EQ(fs::read_symlink(fresh / "dosdevices" / "c:"), "../drive_c");
    EXPECT_EQ(fs::read_symlink(fresh / "dosdevices" / "z:"), "/");

    std::ofstream(fresh / "drive_c" / "x.txt") << "x";
    const auto native = platform::ToNativePath(L"C:\\x.txt");
    ASSERT_TRUE(native.has_value());
    EXPECT_TRUE(fs::exists(*native));
}

TEST(WinePrefixLayoutTest, FallsBackToDotWineInHome)
{
    TempDir home;
    ScopedWinePrefix restoreAfter;
    const char* oldHome = std::getenv("HOME");
    const std::optional<std::string> savedHome =
        oldHome ? std::optional<std::string>(oldHome) : std::nullopt;
    unsetenv("WINEPREFIX");
    setenv("HOME", home.Path().c_str(), 1);

    const fs::path dir = platform::WinePrefixDir();

    // HOME is restored before any expectation runs, so a failed check cannot leave it pointing at
    // the temporary directory.
    if (savedHome) {
        setenv("HOME", savedHome->c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    EXPECT_EQ(dir, home.Path() / ".wine");
    EXPECT_TRUE(fs::is_symlink(home.Path() / ".wine" / "dosdevices" / "c:"));
}

}  // namespace
