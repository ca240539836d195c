/*
 * Tests NativeFile, a file handle opened by path: creation dispositions, access checks, read-only
 * refusal, descriptor inheritance, seeking and length, failures on a closed handle and unmapped
 * paths, and moves. Each test gets a fresh prefix whose D: drive is a temporary directory, so
 * D:\x.bin is the file x.bin in data, where the tests inspect it natively. Failures are checked
 * through the thread's last error, which is cleared to 0 before each call so that a stale code
 * cannot satisfy the expectation.
 */
#include "platform/LastError.h"
#include "platform/NativeFile.h"
#include "support/FileContents.h"
#include "support/OpenDescriptors.h"
#include "support/ScopedWinePrefix.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using platform::NativeFile;
using Access = NativeFile::Access;
using Disposition = NativeFile::Disposition;
using Origin = NativeFile::Origin;
namespace error = platform::error;

namespace {

class NativeFileTest : public ::testing::Test {
protected:
    ScopedWinePrefix prefix;
    TempDir data;
    // D: is mapped once data has created its directory.
    void SetUp() override { prefix.AddDrive(L'D', data.Path()); }
};

TEST_F(NativeFileTest, CreationDispositionsFollowWindows)
{
    struct Case {
        Disposition disposition;
        bool exists;
        bool opens;
        int error;
        std::optional<std::string> contentAfter;  // nullopt: no file
    };
    // Each disposition is tried with and without an existing file holding "old". CreateNew fails
    // with kFileExists on an existing file; OpenExisting and TruncateExisting fail with
    // kFileNotFound on a missing one and create nothing. CreateAlways and TruncateExisting empty
    // an existing file, while the two open forms keep it.
    const Case cases[] = {
        {Disposition::CreateNew, false, true, 0, ""},
        {Disposition::CreateNew, true, false, error::kFileExists, "old"},
        {Disposition::CreateAlways, false, true, 0, ""},
        {Disposition::CreateAlways, true, true, 0, ""},
        {Disposition::OpenExisting, false, false, error::kFileNotFound, std::nullopt},
        {Disposition::OpenExisting, true, true, 0, "old"},
        {Disposition::OpenAlways, false, true, 0, ""},
        {Disposition::OpenAlways, true, true, 0, "old"},
        {Disposition::TruncateExisting, false, false, error::kFileNotFound, std::nullopt},
        {Disposition::TruncateExisting, true, true, 0, ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        // index is used before the increment for the drive path and incremented in the native one,
        // so both name the same file, e.g. case0.bin.
        const std::wstring name = L"D:\\case" + std::to_wstring(index) + L".bin";
        const fs::path native = data.Path() / ("case" + std::to_string(index++) + ".bin");
        if (c.exists) {
            WriteFileBytes(native, "old");
        }
        NativeFile file;
        platform::SetLastError(0);
        EXPECT_EQ(file.Open(name, Access::ReadWrite, c.disposition, false), c.opens) << index;
        EXPECT_EQ(file.IsOpen(), c.opens);
        if (!c.opens) {
            EXPECT_EQ(platform::GetLastError(), c.error) << index;
        }
        file.Close();
        EXPECT_EQ(fs::exists(native), c.contentAfter.has_value()) << index;
        if (c.contentAfter) {
            EXPECT_EQ(ReadFileBytes(native), *c.contentAfter) << index;
        }
    }
}

TEST_F(NativeFileTest, OperationsOutsideTheGrantedAccessAreDenied)
{
    char buffer[4] = {};
    uint32_t count = 0;
    struct Case {
        Access access;
        bool canRead;
        bool canWrite;
    };
    const Case cases[] = {
        {Access::Read, true, false},
        {Access::Write, false, true},
        {Access::ReadWrite, true, true},
        {Access::None, false, false},
    };
    for (const Case& c : cases) {
        // Rewritten as abc on every round because Write and SetEndOfFile change the file when they
        // are allowed.
        WriteFileBytes(data.Path() / "f.bin", "abc");
        NativeFile file;
        ASSERT_TRUE(file.Open(L"D:\\f.bin", c.access, Disposition::OpenExisting, false));
        platform::SetLastError(0);
        EXPECT_EQ(file.Read(buffer, 1, count), c.canRead);
        EXPECT_EQ(platform::GetLastError(), c.canRead ? 0 : error::kAccessDenied);
        platform::SetLastError(0);
        EXPECT_EQ(file.Write("z", 1, count), c.canWrite);
        EXPECT_EQ(platform::GetLastError(), c.canWrite ? 0 : error::kAccessDenied);
        EXPECT_EQ(file.SetEndOfFile(), c.canWrite);
        const std::optional<uint64_t> position = file.Seek(0, Origin::Current);
        // Where writing is allowed, SetEndOfFile cuts the file at the current position, so the
        // length equals that position. ReadWrite, for example, reads one byte and writes one,
        // leaving both at 2. Otherwise the length stays 3.
        EXPECT_EQ(file.Length(), c.canWrite ? position : std::optional<uint64_t>(3));
    }
}

TEST_F(NativeFileTest, ReadOnlyFilesAndFoldersRefuseWritingOpens)
{
    WriteFileBytes(data.Path() / "ro.bin", "keep");
    // Clearing every write bit makes the file read-only.
    fs::permissions(data.Path() / "ro.bin", fs::perms::owner_write | fs::perms::group_write |
                                                fs::perms::others_write,
                    fs::perm_options::remove);
    fs::create_directory(data.Path() / "folder");
    struct Case {
        const wchar_t* path;
        Access access;
        Disposition disposition;
        bool opens;
    };
    // A read-only file opens only for reading without truncation; CreateAlways is refused even
    // with read access. A folder is refused in both modes tried.
    const Case cases[] = {
        {L"D:\\ro.bin", Access::Read, Disposition::OpenExisting, true},
        {L"D:\\ro.bin", Access::Write, Disposition::OpenExisting, false},
        {L"D:\\ro.bin", Access::Read, Disposition::CreateAlways, false},
        {L"D:\\folder", Access::Read, Disposition::OpenExisting, false},
        {L"D:\\folder", Access::Write, Disposition::OpenAlways, false},
    };
    for (const Case& c : cases) {
        NativeFile file;
        platform::SetLastError(0);
        EXPECT_EQ(file.Open(c.path, c.access, c.disposition, false), c.opens) << c.path;
        EXPECT_EQ(platform::GetLastError(), c.opens ? 0 : error::kAccessDenied) << c.path;
    }
    EXPECT_EQ(ReadFileBytes(data.Path() / "ro.bin"), "keep");
}

TEST_F(NativeFileTest, DescriptorIsInheritedOnlyWhenAsked)
{
    NativeFile privateFile;
    NativeFile sharedFile;
    ASSERT_TRUE(privateFile.Open(L"D:\\private.bin", Access::Write, Disposition::CreateAlways, false));
    ASSERT_TRUE(sharedFile.Open(L"D:\\shared.bin", Access::Write, Disposition::CreateAlways, true));
    const auto privateFlags = DescriptorFlagsOf(data.Path() / "private.bin");
    const auto sharedFlags = DescriptorFlagsOf(data.Path() / "shared.bin");
    ASSERT_TRUE(privateFlags && sharedFlags);
    // Without the inherit flag the descriptor carries O_CLOEXEC, so a program started through exec
    // does not get it; with the flag it is absent.
    EXPECT_NE(*privateFlags & O_CLOEXEC, 0);
    EXPECT_EQ(*sharedFlags & O_CLOEXEC, 0);
}

TEST_F(NativeFileTest, PositionsLengthAndContent)
{
    NativeFile file;
    // An absolute native path opens as well as a drive-letter path.
    ASSERT_TRUE(file.Open(data.Path().wstring() + L"/f.bin", Access::ReadWrite, Disposition::CreateAlways,
                          false));
    uint32_t count = 0;
    ASSERT_TRUE(file.Write("0123456789", 10, count));
    EXPECT_EQ(count, 10u);

    // From length 10, -4 from End gives 6 and +2 from Current gives 8. Going -9 from 8 would reach
    // -1, so that seek fails with kNegativeSeek and the position stays at 8.
    EXPECT_EQ(file.Seek(-4, Origin::End), 6u);
    EXPECT_EQ(file.Seek(2, Origin::Current), 8u);
    platform::SetLastError(0);
    EXPECT_EQ(file.Seek(-9, Origin::Current), std::nullopt);
    EXPECT_EQ(platform::GetLastError(), error::kNegativeSeek);
    EXPECT_EQ(file.Seek(0, Origin::Current), 8u);

    char buffer[8] = {};
    // An 8-byte read at position 8 gets only "89"; the next read, at the end, succeeds with count
    // 0.
    ASSERT_TRUE(file.Read(buffer, sizeof buffer, count));
    EXPECT_EQ(std::string(buffer, count), "89");
    ASSERT_TRUE(file.Read(buffer, sizeof buffer, count));
    EXPECT_EQ(count, 0u);

    // Seeking past the end and then calling SetEndOfFile grows the file to 1048576 bytes without
    // moving the position, and the added bytes read as zeros.
    EXPECT_EQ(file.Seek(1048576, Origin::Begin), 1048576u);
    ASSERT_TRUE(file.SetEndOfFile());
    EXPECT_EQ(file.Length(), 1048576u);
    EXPECT_EQ(file.Seek(0, Origin::Current), 1048576u);
    EXPECT_EQ(file.Seek(1048570, Origin::Begin), 1048570u);
    ASSERT_TRUE(file.Read(buffer, sizeof buffer, count));
    EXPECT_EQ(std::string(buffer, count), std::string(6, '\0'));

    // Cutting back at position 4 leaves 0123 on disk after Flush and Close.
    EXPECT_EQ(file.Seek(4, Origin::Begin), 4u);
    ASSERT_TRUE(file.SetEndOfFile());
    EXPECT_TRUE(file.Flush());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFileBytes(data.Path() / "f.bin"), "0123");
}

TEST_F(NativeFileTest, ClosedHandleAndUnknownPathsFail)
{
    NativeFile file;
    uint32_t count = 0;
    char byte = 0;
    platform::SetLastError(0);
    // A NativeFile that was never opened fails every operation, with kInvalidHandle as the error.
    EXPECT_FALSE(file.Read(&byte, 1, count));
    EXPECT_EQ(platform::GetLastError(), error::kInvalidHandle);
    EXPECT_FALSE(file.Write(&byte, 1, count));
    EXPECT_EQ(file.Seek(0, Origin::Begin), std::nullopt);
    EXPECT_FALSE(file.Close());

    // A relative path, a UNC path and Q:, which the fixture never maps, all fail with
    // kPathNotFound.
    for (const wchar_t* path : {L"relative.bin", L"\\\\server\\share\\x.bin", L"Q:\\x.bin"}) {
        platform::SetLastError(0);
        EXPECT_FALSE(file.Open(path, Access::Write, Disposition::CreateAlways, false)) << path;
        EXPECT_EQ(platform::GetLastError(), error::kPathNotFound) << path;
    }
}

TEST_F(NativeFileTest, MovedHandleKeepsOneOwner)
{
    NativeFile first;
    ASSERT_TRUE(first.Open(L"D:\\m.bin", Access::Write, Disposition::CreateAlways, false));
    // After second is closed no descriptor remains open on m.bin, so the move handed over the
    // single descriptor rather than duplicating it.
    NativeFile second(std::move(first));
    EXPECT_TRUE(second.IsOpen());
    uint32_t count = 0;
    EXPECT_TRUE(second.Write("x", 1, count));
    EXPECT_TRUE(second.Close());
    EXPECT_FALSE(DescriptorFlagsOf(data.Path() / "m.bin").has_value());
}

}  // namespace
