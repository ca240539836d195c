/*
 * Tests the Windows-style file API over a ScopedWinePrefix whose D: drive maps to a temporary
 * folder. Paths use drive letters and match case-insensitively, and failures appear both in return
 * values and in the platform last error. Make writes a file under the data folder, creating its
 * parents. MakeReadOnly strips the write bits to stand for the read-only attribute.
 */
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "support/ScopedWinePrefix.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
namespace FileSystem = platform::FileSystem;
namespace error = platform::error;

namespace {

class FileSystemTest : public ::testing::Test {
protected:
    ScopedWinePrefix prefix;
    TempDir data;
    void SetUp() override { prefix.AddDrive(L'D', data.Path()); }

    fs::path Make(const fs::path& relative, const std::string& text = "x")
    {
        const fs::path path = data.Path() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static void MakeReadOnly(const fs::path& path)
    {
        // All three write bits are removed, so no permission class can write the file.
        fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
};

TEST_F(FileSystemTest, CreateDirectoryTreeReportsLikeTheShell)
{
    Make("file.txt");
    struct Case {
        const wchar_t* path;
        int result;
    };
    // The second case repeats the first path with slashes and a trailing separator. A relative
    // path, a wildcard character and an unknown drive all fail with Windows codes. A file used as
    // a parent yields the raw errno ENOTDIR.
    const Case cases[] = {
        {L"D:\\a\\b\\诺瓦星阵", error::kSuccess},
        {L"D:/a/b/诺瓦星阵/", error::kAlreadyExists},
        {L"D:\\file.txt", error::kAlreadyExists},
        {L"D:", error::kAlreadyExists},
        {L"a\\b", error::kBadPathName},
        {L"D:\\bad*name", error::kBadPathName},
        {L"Q:\\a", error::kPathNotFound},
        {L"D:\\file.txt\\sub", ENOTDIR},
    };
    for (const Case& c : cases) {
        // The error is seeded with -1 to prove that every call, success included, writes the last
        // error.
        platform::SetLastError(-1);
        EXPECT_EQ(FileSystem::CreateDirectoryTree(c.path), c.result) << c.path;
        EXPECT_EQ(platform::GetLastError(), c.result) << c.path;
    }
    EXPECT_TRUE(fs::is_directory(data.Path() / "a" / "b" / "诺瓦星阵"));
}

TEST_F(FileSystemTest, CreateDirectoryTreeOnADanglingDriveCreatesNothing)
{
    prefix.AddDrive(L'E', data.Path() / "gone");
    // The drive's missing target folder must not be created as a parent.
    EXPECT_EQ(FileSystem::CreateDirectoryTree(L"E:\\x\\y"), error::kPathNotFound);
    EXPECT_FALSE(fs::exists(data.Path() / "gone"));
}

TEST_F(FileSystemTest, ExistsAndInfo)
{
    const fs::path file = Make("dir/f.bin", "12345");
    // Access time is whole seconds; modification time is 1234567 ns past 1700000000.
    const timespec times[2] = {{1700000000, 0}, {1700000000, 1234567}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    EXPECT_TRUE(FileSystem::Exists(L"D:\\dir\\f.bin"));
    EXPECT_TRUE(FileSystem::Exists(L"D:\\DIR\\F.BIN"));
    EXPECT_TRUE(FileSystem::Exists(L"D:\\dir"));
    EXPECT_TRUE(FileSystem::Exists(L"D:"));
    EXPECT_FALSE(FileSystem::Exists(L"D:\\dir\\missing"));
    EXPECT_FALSE(FileSystem::Exists(L"Q:"));

    const auto info = FileSystem::GetInfo(L"D:\\dir\\f.bin");
    ASSERT_TRUE(info.has_value());
    EXPECT_FALSE(info->isDirectory);
    EXPECT_FALSE(info->readOnly);
    EXPECT_EQ(info->size, 5u);
    // File time is 100 ns ticks since 1601. The 11644473600-second offset is added, then 1234567
    // ns truncates to 12345 ticks.
    EXPECT_EQ(info->lastWriteTime, (1700000000ull + 11644473600ull) * 10000000ull + 12345ull);

    MakeReadOnly(file);
    EXPECT_TRUE(FileSystem::GetInfo(L"D:\\dir\\f.bin")->readOnly);
    const auto folder = FileSystem::GetInfo(L"D:\\dir");
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->isDirectory);
    // Folders report size zero.
    EXPECT_EQ(folder->size, 0u);

    platform::SetLastError(0);
    EXPECT_FALSE(FileSystem::GetInfo(L"D:\\nothing").has_value());
    EXPECT_EQ(platform::GetLastError(), error::kFileNotFound);
}

TEST_F(FileSystemTest, DeleteFileKeepsWindowsRules)
{
    Make("plain.txt");
    const fs::path readOnly = Make("ro.txt");
    MakeReadOnly(readOnly);
    fs::create_directory(data.Path() / "folder");
    const fs::path target = Make("target.txt");
    fs::create_symlink(target, data.Path() / "link.txt");

    struct Case {
        const wchar_t* path;
        bool deleted;
        int error;
    };
    // A read-only file and a folder both give access denied. A symlink is removed itself, and its
    // target stays.
    const Case cases[] = {
        {L"D:\\plain.txt", true, 0},
        {L"D:\\ro.txt", false, error::kAccessDenied},
        {L"D:\\folder", false, error::kAccessDenied},
        {L"D:\\missing.txt", false, error::kFileNotFound},
        {L"D:\\link.txt", true, 0},
    };
    for (const Case& c : cases) {
        platform::SetLastError(0);
        EXPECT_EQ(FileSystem::DeleteFile(c.path), c.deleted) << c.path;
        EXPECT_EQ(platform::GetLastError(), c.error) << c.path;
    }
    EXPECT_FALSE(fs::exists(data.Path() / "plain.txt"));
    EXPECT_FALSE(fs::is_symlink(data.Path() / "link.txt"));
    EXPECT_TRUE(fs::exists(target));

    // Once the attribute is cleared the delete succeeds, and clearing a file that no longer exists
    // fails.
    EXPECT_TRUE(FileSystem::ClearReadOnly(L"D:\\ro.txt"));
    EXPECT_TRUE(FileSystem::DeleteFile(L"D:\\ro.txt"));
    EXPECT_FALSE(FileSystem::ClearReadOnly(L"D:\\ro.txt"));
}

TEST_F(FileSystemTest, MoveReplacesUnlessTheTargetIsReadOnly)
{
    Make("a.nvdt", "new");
    Make("a.exe", "old");
    // An existing target is replaced, and the source name disappears.
    ASSERT_TRUE(FileSystem::MoveFileReplace(L"D:\\a.nvdt", L"D:\\a.exe"));
    EXPECT_FALSE(fs::exists(data.Path() / "a.nvdt"));
    std::ifstream in(data.Path() / "a.exe");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");

    Make("b.nvdt", "new");
    MakeReadOnly(Make("b.exe", "old"));
    platform::SetLastError(0);
    // A read-only target refuses the move and the source is left in place.
    EXPECT_FALSE(FileSystem::MoveFileReplace(L"D:\\b.nvdt", L"D:\\b.exe"));
    EXPECT_EQ(platform::GetLastError(), error::kAccessDenied);
    EXPECT_TRUE(fs::exists(data.Path() / "b.nvdt"));

    fs::create_directory(data.Path() / "folder");
    // A folder target also gives access denied.
    EXPECT_FALSE(FileSystem::MoveFileReplace(L"D:\\b.nvdt", L"D:\\folder"));
    EXPECT_EQ(platform::GetLastError(), error::kAccessDenied);

    // A missing source is reported as kFileNotFound, not path-not-found.
    EXPECT_FALSE(FileSystem::MoveFileReplace(L"D:\\none", L"D:\\x"));
    EXPECT_EQ(platform::GetLastError(), error::kFileNotFound);
}

TEST_F(FileSystemTest, ListsEntriesAndNeverFollowsLinksIntoFolders)
{
    Make("list/文件.txt");
    fs::create_directory(data.Path() / "list" / "sub");
    // The link points at /, so following it would list the whole root.
    fs::create_directory_symlink("/", data.Path() / "list" / "root-link");

    auto entries = FileSystem::ListDirectory(L"D:\\list\\");
    ASSERT_TRUE(entries.has_value());
    std::sort(entries->begin(), entries->end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].name, L"root-link");
    // A link to a folder is listed as not a directory, which keeps recursive walks out of it.
    EXPECT_FALSE((*entries)[0].isDirectory);
    EXPECT_EQ((*entries)[1].name, L"sub");
    EXPECT_TRUE((*entries)[1].isDirectory);
    EXPECT_EQ((*entries)[2].name, L"文件.txt");
    EXPECT_FALSE((*entries)[2].isDirectory);

    EXPECT_FALSE(FileSystem::ListDirectory(L"D:\\missing").has_value());
}

TEST_F(FileSystemTest, RemoveDirectoryOnlyRemovesEmptyFolders)
{
    Make("full/f.txt");
    fs::create_directory(data.Path() / "empty");
    EXPECT_FALSE(FileSystem::RemoveDirectory(L"D:\\full"));
    // A non-empty folder reports the raw errno ENOTEMPTY, not a Windows code.
    EXPECT_EQ(platform::GetLastError(), ENOTEMPTY);
    EXPECT_TRUE(FileSystem::RemoveDirectory(L"D:\\empty"));
    EXPECT_FALSE(fs::exists(data.Path() / "empty"));
    // Removing the drive root fails and the data folder survives.
    EXPECT_FALSE(FileSystem::RemoveDirectory(L"D:\\"));
    EXPECT_TRUE(fs::exists(data.Path()));
}

}  // namespace
