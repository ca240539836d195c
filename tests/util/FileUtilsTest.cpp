/*
 * Tests the path-text helpers and file operations of a utility class that takes Windows-style
 * paths. They run under a prefix in which drive D maps onto a temporary directory. Files are set
 * up through std::filesystem on the mapped directory, FileUtils is called with D: paths, and the
 * result is checked on disk. The retry sleeper and the folder picker are injectable hooks. Tests
 * install recording versions, and TearDown resets both to null so later tests get the defaults.
 */
#include "platform/FolderPicker.h"
#include "support/CapturedLog.h"
#include "support/FileContents.h"
#include "support/ScopedWinePrefix.h"
#include "support/TempDir.h"
#include "thread/CSingleton.h"
#include "util/FileUtils.h"
#include "util/SystemPaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Creates any missing parent folders before writing.
void WriteAll(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    WriteFileBytes(path, text);
}

// Removes write permission for owner, group and others, leaving read permission as it was.
void MakeReadOnly(const fs::path& path)
{
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

class FileUtilsTest : public ::testing::Test {
protected:
    ScopedWinePrefix prefix;
    TempDir data;
    void SetUp() override { prefix.AddDrive(L'D', data.Path()); }
    void TearDown() override
    {
        // Resets both hooks so a recording sleeper or picker never carries into another test.
        FileUtils::SetRetrySleepForTest(nullptr);
        platform::SetFolderPicker(nullptr);
    }
};

TEST(FileUtilsPathTextTest, NormaliseParentAndName)
{
    struct Case {
        std::wstring path;
        std::wstring normal;
        std::wstring parent;
        std::wstring name;
    };
    // Slashes become backslashes, runs of separators collapse and trailing ones are dropped. A
    // bare drive root becomes "D:", which is its own file name and has an empty parent. A leading
    // double backslash collapses to one.
    const Case cases[] = {
        {L"C:/a//b/", L"C:\\a\\b", L"C:\\a", L"b"},
        {L"C:\\a\\\\\\\\b", L"C:\\a\\b", L"C:\\a", L"b"},
        {L"D:\\", L"D:", L"", L"D:"},
        {L"D:\\诺瓦网络\\诺瓦星阵", L"D:\\诺瓦网络\\诺瓦星阵", L"D:\\诺瓦网络", L"诺瓦星阵"},
        {L"\\\\server\\share", L"\\server\\share", L"\\server", L"share"},
        {L"name.txt", L"name.txt", L"", L"name.txt"},
        {L"C:\\a\\\\", L"C:\\a", L"C:", L"a"},
        {L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileUtils::NormalizePath(c.path), c.normal) << c.path;
        EXPECT_EQ(FileUtils::GetParentDir(c.path), c.parent) << c.path;
        EXPECT_EQ(FileUtils::GetFileName(c.path), c.name) << c.path;
    }
}

TEST(FileUtilsPathTextTest, ValidInstallPaths)
{
    struct Case {
        const wchar_t* path;
        bool valid;
    };
    // In these rows a path passes only with a single letter, a colon, and backslash-separated
    // parts free of / : * ? " < > |. Repeated and trailing backslashes are accepted, as is a bare
    // "D:".
    const Case cases[] = {
        {L"D:\\诺瓦网络\\诺瓦星阵", true},
        {L"D:", true},
        {L"z:\\a", true},
        {L"D:\\a\\\\b\\", true},
        {L"1:\\诺瓦网络\\诺瓦星阵", false},
        {L"\\\\server\\share", false},
        {L"D:\\a*b\\c", false},
        {L"", false},
        {L"DD:\\a", false},
        {L"D\\a", false},
        {L"D:a", false},
        {L"D:\\a/b", false},
        {L"D:\\a:b", false},
        {L"D:\\a?", false},
        {L"D:\\\"a\"", false},
        {L"D:\\<a>", false},
        {L"D:\\a|b", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileUtils::IsValidInstallPath(c.path), c.valid) << c.path;
    }
}

TEST_F(FileUtilsTest, CreateDirCreatesEveryLevelAndLogsFailures)
{
    CapturedLog log;
    EXPECT_TRUE(FileUtils::CreateDir(L"D:\\诺瓦网络\\诺瓦星阵"));
    EXPECT_TRUE(fs::is_directory(data.Path() / "诺瓦网络" / "诺瓦星阵"));
    // Creating a folder that already exists succeeds and logs nothing.
    EXPECT_TRUE(FileUtils::CreateDir(L"D:\\诺瓦网络\\诺瓦星阵"));
    EXPECT_EQ(log.Text(), L"");

    EXPECT_FALSE(FileUtils::CreateDir(L"Q:\\a"));
    // An unmapped drive fails, and the log line carries the path and error 2.
    EXPECT_NE(log.Text().find(L"CreateDir：Q:\\a ret：2\r\n"), std::wstring::npos) << log.Text();
}

TEST_F(FileUtilsTest, BlankFilesAndDeletion)
{
    WriteAll(data.Path() / "x" / "old.bin", "content");
    // An existing file is cut to zero bytes; a missing one is created along with its parent
    // folders.
    EXPECT_TRUE(FileUtils::CreateBlankFile(L"D:\\x\\old.bin"));
    EXPECT_EQ(fs::file_size(data.Path() / "x" / "old.bin"), 0u);
    EXPECT_TRUE(FileUtils::CreateBlankFile(L"D:\\new\\deep\\b.bin"));
    EXPECT_TRUE(fs::exists(data.Path() / "new" / "deep" / "b.bin"));
    EXPECT_FALSE(FileUtils::CreateBlankFile(L"Q:\\b.bin"));

    EXPECT_TRUE(FileUtils::DeleteFileIfExists(L"D:\\new\\deep\\b.bin"));
    EXPECT_FALSE(fs::exists(data.Path() / "new" / "deep" / "b.bin"));
    // A file that is already gone still counts as deleted, but a folder is refused.
    EXPECT_TRUE(FileUtils::DeleteFileIfExists(L"D:\\new\\deep\\b.bin"));
    EXPECT_FALSE(FileUtils::DeleteFileIfExists(L"D:\\new"));

    MakeReadOnly(data.Path() / "x" / "old.bin");
    // A read-only file is not deleted until ClearReadOnly runs, and ClearReadOnly on a missing
    // file fails.
    EXPECT_FALSE(FileUtils::DeleteFileIfExists(L"D:\\x\\old.bin"));
    EXPECT_TRUE(FileUtils::ClearReadOnly(L"D:\\x\\old.bin"));
    EXPECT_TRUE(FileUtils::DeleteFileIfExists(L"D:\\x\\old.bin"));
    EXPECT_FALSE(FileUtils::ClearReadOnly(L"D:\\x\\old.bin"));
}

TEST_F(FileUtilsTest, MoveRetriesWithGrowingSleeps)
{
    WriteAll(data.Path() / "nvinstaller.exe.nvdt", "new");
    WriteAll(data.Path() / "nvinstaller.exe", "old");
    MakeReadOnly(data.Path() / "nvinstaller.exe");

    std::vector<unsigned> sleeps;
    FileUtils::SetRetrySleepForTest([&](unsigned ms) { sleeps.push_back(ms); });
    EXPECT_FALSE(FileUtils::MoveFileWithRetry(L"D:\\nvinstaller.exe.nvdt", L"D:\\nvinstaller.exe", 10));
    // The sleep after try k (counting from 0) is 1 + 100·k ms, so 10 retries give 11 sleeps, from
    // 1 to 1001.
    EXPECT_EQ(sleeps, (std::vector<unsigned>{1, 101, 201, 301, 401, 501, 601, 701, 801, 901, 1001}));

    sleeps.clear();
    // With 0 retries the move fails without sleeping.
    EXPECT_FALSE(FileUtils::MoveFileWithRetry(L"D:\\nvinstaller.exe.nvdt", L"D:\\nvinstaller.exe", 0));
    EXPECT_TRUE(sleeps.empty());

    // The destination is released while the mover sleeps after its third try.
    FileUtils::SetRetrySleepForTest([&](unsigned ms) {
        sleeps.push_back(ms);
        if (sleeps.size() == 3) {
            FileUtils::ClearReadOnly(L"D:\\nvinstaller.exe");
        }
    });
    EXPECT_TRUE(FileUtils::MoveFileWithRetry(L"D:\\nvinstaller.exe.nvdt", L"D:\\nvinstaller.exe", 10));
    // The file is released during the third sleep, so the fourth try succeeds. Only three sleeps
    // occur, and the 3-byte new content replaces the old.
    EXPECT_EQ(sleeps, (std::vector<unsigned>{1, 101, 201}));
    EXPECT_FALSE(fs::exists(data.Path() / "nvinstaller.exe.nvdt"));
    EXPECT_EQ(fs::file_size(data.Path() / "nvinstaller.exe"), 3u);

    sleeps.clear();
    EXPECT_FALSE(FileUtils::MoveFileWithRetry(L"D:\\missing", L"D:\\nvinstaller.exe", 10));
    // A missing source fails at once, with no retry.
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(FileUtilsTest, FileLengths)
{
    WriteAll(data.Path() / "five.bin", "12345");
    WriteAll(data.Path() / "empty.bin", "");
    fs::create_directory(data.Path() / "folder");
    EXPECT_EQ(FileUtils::GetFileLength(L"D:\\five.bin"), 5);
    EXPECT_EQ(FileUtils::GetFileLength(L"D:\\empty.bin"), 0);
    // A folder reports 0 and a missing file -1.
    EXPECT_EQ(FileUtils::GetFileLength(L"D:\\folder"), 0);
    EXPECT_EQ(FileUtils::GetFileLength(L"D:\\missing.bin"), -1);
}

TEST_F(FileUtilsTest, DeleteDirectoryRemovesATreeWithReadOnlyFilesButNotThroughLinks)
{
    TempDir outside;
    WriteAll(outside.Path() / "keep.txt", "keep");
    WriteAll(data.Path() / "tree" / "a.txt", "a");
    WriteAll(data.Path() / "tree" / "sub" / "ro.txt", "ro");
    MakeReadOnly(data.Path() / "tree" / "sub" / "ro.txt");
    // The symlink leads outside the tree; deleting the tree must remove the link without touching
    // what it points to.
    fs::create_directory_symlink(outside.Path(), data.Path() / "tree" / "sub" / "link");
    WriteAll(data.Path() / "treeSibling.txt", "sibling");

    // The trailing backslash is accepted and the read-only file inside is removed too. A sibling
    // whose name starts with the folder's name survives.
    EXPECT_TRUE(FileUtils::DeleteDirectory(L"D:\\tree\\"));
    EXPECT_FALSE(fs::exists(data.Path() / "tree"));
    EXPECT_TRUE(fs::exists(outside.Path() / "keep.txt"));
    EXPECT_TRUE(fs::exists(data.Path() / "treeSibling.txt"));

    WriteAll(data.Path() / "tree2" / "a.txt", "a");
    EXPECT_TRUE(FileUtils::DeleteDirectory(L"D:\\tree2"));
    EXPECT_FALSE(fs::exists(data.Path() / "tree2"));

    // A missing folder and bare root paths report success.
    EXPECT_TRUE(FileUtils::DeleteDirectory(L"D:\\missing\\"));
    EXPECT_TRUE(FileUtils::DeleteDirectory(L"\\"));
    EXPECT_TRUE(FileUtils::DeleteDirectory(L"/"));
}

TEST_F(FileUtilsTest, ModifyTimeOfAbsoluteAndProgramRelativeFiles)
{
    WriteAll(data.Path() / "t.bin", "t");
    // times[1] is the modification time. Its nanoseconds are dropped, so the reported time is
    // whole seconds.
    const timespec times[2] = {{1500000000, 0}, {1500000000, 999999999}};
    ASSERT_EQ(utimensat(AT_FDCWD, (data.Path() / "t.bin").c_str(), times, 0), 0);
    int64_t time = -1;
    EXPECT_TRUE(FileUtils::GetFileModifyTime(L"D:\\t.bin", time));
    EXPECT_EQ(time, 1500000000);

    // A bare file name is looked up beside the test executable. The file is therefore written
    // there, with the process id in its name, and removed before the checks.
    const fs::path beside = fs::canonical("/proc/self/exe").parent_path() /
                            ("nvtest-modtime-" + std::to_string(getpid()) + ".txt");
    WriteAll(beside, "x");
    ASSERT_EQ(utimensat(AT_FDCWD, beside.c_str(), times, 0), 0);
    time = -1;
    const bool found = FileUtils::GetFileModifyTime(beside.filename().wstring(), time);
    fs::remove(beside);
    EXPECT_TRUE(found);
    EXPECT_EQ(time, 1500000000);

    time = 7;
    EXPECT_FALSE(FileUtils::GetFileModifyTime(L"D:\\missing.bin", time));
    // On failure the output keeps its earlier value.
    EXPECT_EQ(time, 7);
}

TEST_F(FileUtilsTest, DrivesAndWritableFolders)
{
    // P maps onto /proc, a folder that cannot be written to.
    prefix.AddDrive(L'P', "/proc");
    EXPECT_TRUE(FileUtils::DriveExists(L"D:\\诺瓦网络\\诺瓦星阵"));
    // Drive letters match in either case; "D" without a colon is not a drive.
    EXPECT_TRUE(FileUtils::DriveExists(L"d:"));
    EXPECT_FALSE(FileUtils::DriveExists(L"E:\\诺瓦网络"));
    EXPECT_FALSE(FileUtils::DriveExists(L"D"));

    // A folder that does not exist yet can count as writable, and the check leaves nothing behind:
    // the data folder stays empty.
    EXPECT_TRUE(FileUtils::IsDirWritable(L"D:\\诺瓦网络\\诺瓦星阵"));
    EXPECT_FALSE(fs::exists(data.Path() / "诺瓦网络"));
    EXPECT_TRUE(fs::is_empty(data.Path()));
    EXPECT_TRUE(FileUtils::IsDirWritable(L"D:"));

    EXPECT_FALSE(FileUtils::IsDirWritable(L"P:\\诺瓦网络"));
    EXPECT_FALSE(FileUtils::IsDirWritable(L"E:\\诺瓦网络"));
    EXPECT_FALSE(FileUtils::IsDirWritable(L""));
}

// Records the title and initial folder it is given and returns a fixed answer; an empty answer
// stands for no folder chosen.
class FixedPicker : public platform::FolderPicker {
public:
    explicit FixedPicker(std::optional<std::wstring> answer) : answer_(std::move(answer)) {}
    std::wstring initialFolder;
    std::wstring title;
    std::optional<std::wstring> PickFolder(const void*, const std::wstring& dialogTitle,
                                           const std::wstring& initial) override
    {
        title = dialogTitle;
        initialFolder = initial;
        return answer_;
    }

private:
    std::optional<std::wstring> answer_;
};

TEST_F(FileUtilsTest, BrowseForFolderTrimsTheTrailingBackslashOfLongPaths)
{
    // With no picker installed the result is empty.
    EXPECT_EQ(FileUtils::BrowseForFolder(nullptr, L"D:\\a"), L"");

    struct Case {
        std::optional<std::wstring> answer;
        std::wstring result;
    };
    // A trailing backslash is trimmed except after a bare drive, so "E:\" stays as it is; no
    // answer gives an empty string.
    const Case cases[] = {
        {L"E:\\", L"E:\\"},
        {L"E:\\games\\", L"E:\\games"},
        {L"E:\\games", L"E:\\games"},
        {std::nullopt, L""},
    };
    for (const Case& c : cases) {
        auto picker = std::make_shared<FixedPicker>(c.answer);
        platform::SetFolderPicker(picker);
        EXPECT_EQ(FileUtils::BrowseForFolder(nullptr, L"D:\\诺瓦星阵"), c.result);
        EXPECT_EQ(picker->title, L"选择文件夹");
        EXPECT_EQ(picker->initialFolder, L"D:\\诺瓦星阵");
    }

    auto picker = std::make_shared<FixedPicker>(std::nullopt);
    platform::SetFolderPicker(picker);
    const fs::path oldCurrent = fs::current_path();
    fs::current_path(data.Path());
    FileUtils::BrowseForFolder(nullptr, L"");
    fs::current_path(oldCurrent);
    EXPECT_EQ(picker->initialFolder, L"D:\\");
}

}  // namespace
