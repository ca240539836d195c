/*
 * Tests CFileEx against a temporary folder that ScopedWinePrefix maps as drive D:, so Windows
 * paths like "D:\r.bin" reach real files. The tests cover how the flag words choose truncation and
 * close-on-exec, and how positions, seeking past the end and SetLength behave. They also check the
 * exceptions thrown on failure with their code, file name and source location, the short-write
 * case forced by a lowered file-size limit, and the release of the descriptor on Abort, Close,
 * reopen and destruction.
 */
#include "core/CFileEx.h"
#include "platform/LastError.h"
#include "support/FileContents.h"
#include "support/OpenDescriptors.h"
#include "support/ScopedWinePrefix.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <csignal>
#include <optional>
#include <string>

namespace fs = std::filesystem;
namespace error = platform::error;

namespace {

// Runs `body` and returns the CFileExException it throws (nullopt if none).
template <class F>
std::optional<CFileExException> Thrown(F body)
{
    // Only CFileExException is caught and returned by copy; any other exception propagates to the
    // test.
    try {
        body();
    } catch (const CFileExException& e) {
        return e;
    }
    return std::nullopt;
}

// Lowers the file size limit of this process for one test and ignores
// SIGXFSZ, so a write past the limit fails the way a full disk does.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        // SIGXFSZ is ignored before the limit is lowered, so going past the limit makes the write
        // call fail with EFBIG instead of the signal ending the test process.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~ScopedFileSizeLimit()
    {
        // Restores the saved limit and handler when the scope ends, so later writes in the same
        // test run without the cap.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

class CFileExTest : public ::testing::Test {
protected:
    ScopedWinePrefix prefix;
    TempDir data;
    // Each test gets its own prefix and temporary folder as fixture members, so drive D: never
    // points at another test's files.
    void SetUp() override { prefix.AddDrive(L'D', data.Path()); }
};

TEST_F(CFileExTest, OpenOfAMissingFileFillsTheErrorObject)
{
    CFileEx file;
    CFileExException error(0, L"");
    // When given an error object, a failed Open returns false and fills the object instead of
    // throwing: code 2 for the missing file, with the message text shown.
    EXPECT_FALSE(file.Open(L"D:\\missing.bin", CFileEx::kAccessRead | CFileEx::kShareRead, &error));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(error.Code(), 2);
    EXPECT_EQ(error.Message(), L"INVALID_HANDLE_VALUE");
    // The requested name is kept even though the open failed.
    EXPECT_EQ(file.FileName(), L"D:\\missing.bin");
    // Without an error object, a failed Open also just returns false.
    EXPECT_FALSE(file.Open(L"D:\\missing.bin", 0));
}

TEST_F(CFileExTest, FlagWordsDecideTruncationAndInheritance)
{
    struct Case {
        uint32_t flags;
        bool exists;
        std::string contentAfter;
        bool closeOnExec;
    };
    // kWriteWholeFile creates or truncates, and kSharedDataFile keeps existing contents. Both set
    // close-on-exec, while the explicit access combinations shown here do not.
    const Case cases[] = {
        {CFileEx::kWriteWholeFile, true, "", true},
        {CFileEx::kWriteWholeFile, false, "", true},
        {CFileEx::kSharedDataFile, true, "old", true},
        {CFileEx::kSharedDataFile, false, "", true},
        {CFileEx::kAccessReadWrite | CFileEx::kKeepContents, true, "old", false},
        {CFileEx::kAccessWrite | CFileEx::kCreate, true, "", false},
    };
    int index = 0;
    for (const Case& c : cases) {
        // index++ runs here, so the failure messages below print the 1-based case number.
        const std::string name = "f" + std::to_string(index++) + ".bin";
        if (c.exists) {
            WriteFileBytes(data.Path() / name, "old");
        }
        CFileEx file;
        ASSERT_TRUE(file.Open(L"D:\\" + fs::path(name).wstring(), c.flags)) << index;
        EXPECT_EQ(file.GetPosition(), 0u);
        // DescriptorFlagsOf reports the flags of the descriptor this process has open on the path.
        // It is empty when none is open, which the last test relies on.
        const auto flags = DescriptorFlagsOf(data.Path() / name);
        ASSERT_TRUE(flags.has_value());
        EXPECT_EQ((*flags & O_CLOEXEC) != 0, c.closeOnExec) << index;
        file.Close();
        EXPECT_EQ(ReadFileBytes(data.Path() / name), c.contentAfter) << index;
    }
}

TEST_F(CFileExTest, SetLengthReadAndPositions)
{
    CFileEx file;
    ASSERT_TRUE(file.Open(L"D:\\data.nvdt", CFileEx::kSharedDataFile));
    // Extending to 1 MiB leaves the position at the new end, and the file really grows on disk.
    file.SetLength(1048576);
    EXPECT_EQ(file.GetPosition(), 1048576u);
    EXPECT_EQ(file.SeekToEnd(), 1048576u);
    EXPECT_EQ(fs::file_size(data.Path() / "data.nvdt"), 1048576u);

    char buffer[16] = {};
    // A read at the end returns 0 rather than throwing. The Seek to -6 from the end then leaves 6
    // bytes to read.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(file.Seek(-6, CFileEx::kEnd), 1048570u);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(file.Read(buffer, 0), 0u);

    // Seeking past the end to 1310720 is allowed. The write there places "abc" at that offset and
    // grows the file.
    EXPECT_EQ(file.Seek(1310720, CFileEx::kBegin), 1310720u);
    file.Write("abc", 3);
    file.Write("", 0);
    EXPECT_EQ(file.Seek(-3, CFileEx::kCurrent), 1310720u);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    file.Flush();
    file.Close();
    // Close clears the stored file name.
    EXPECT_EQ(file.FileName(), L"");
}

TEST_F(CFileExTest, FailuresThrowTheSystemErrorAndTheFileName)
{
    WriteFileBytes(data.Path() / "r.bin", "abc");
    CFileEx file;
    ASSERT_TRUE(file.Open(L"D:\\r.bin", CFileEx::kAccessRead | CFileEx::kShareRead | CFileEx::kNoInherit));

    // A write on a read-only open throws access denied. The message is the Windows file name and
    // the source location points into CFileEx.cpp.
    const auto writeError = Thrown([&] { file.Write("x", 1); });
    ASSERT_TRUE(writeError.has_value());
    EXPECT_EQ(writeError->Code(), error::kAccessDenied);
    EXPECT_EQ(writeError->Message(), L"D:\\r.bin");
    EXPECT_NE(writeError->SourceFile().find(L"CFileEx.cpp"), std::wstring::npos);
    EXPECT_GT(writeError->SourceLine(), 0);

    // A negative seek throws with an empty message, unlike the I/O failures, which carry the file
    // name.
    const auto seekError = Thrown([&] { file.Seek(-1, CFileEx::kBegin); });
    ASSERT_TRUE(seekError.has_value());
    EXPECT_EQ(seekError->Code(), error::kNegativeSeek);
    EXPECT_EQ(seekError->Message(), L"");

    // Origin 3 is rejected as an invalid parameter.
    const auto originError = Thrown([&] { file.Seek(0, 3); });
    ASSERT_TRUE(originError.has_value());
    EXPECT_EQ(originError->Code(), error::kInvalidParameter);

    const auto lengthError = Thrown([&] { file.SetLength(1); });
    ASSERT_TRUE(lengthError.has_value());
    EXPECT_EQ(lengthError->Code(), error::kAccessDenied);

    file.Close();
    // Once the file is closed, even GetPosition throws invalid handle, and so does Read.
    const auto closedError = Thrown([&] { file.GetPosition(); });
    ASSERT_TRUE(closedError.has_value());
    EXPECT_EQ(closedError->Code(), error::kInvalidHandle);
    char byte = 0;
    EXPECT_TRUE(Thrown([&] { file.Read(&byte, 1); }).has_value());
}

TEST_F(CFileExTest, AWriteCutShortThrowsMinusTwelveThenTheSystemError)
{
    CFileEx file;
    ASSERT_TRUE(file.Open(L"D:\\big.bin", CFileEx::kWriteWholeFile));
    file.Write("12345678", 8);

    std::optional<CFileExException> shortWrite;
    std::optional<CFileExException> failedWrite;
    {
        // With a limit of 10 and 8 bytes already written, the 6-byte write stores only 2 bytes and
        // throws -12. The next write at offset 10 fails outright with EFBIG, which leaves
        // "12345678ab".
        ScopedFileSizeLimit limit(10);
        shortWrite = Thrown([&] { file.Write("abcdef", 6); });
        failedWrite = Thrown([&] { file.Write("g", 1); });
    }
    ASSERT_TRUE(shortWrite.has_value());
    EXPECT_EQ(shortWrite->Code(), -12);
    EXPECT_EQ(shortWrite->Message(), L"D:\\big.bin");
    ASSERT_TRUE(failedWrite.has_value());
    EXPECT_EQ(failedWrite->Code(), EFBIG);
    EXPECT_EQ(failedWrite->Message(), L"D:\\big.bin");
    file.Close();
    EXPECT_EQ(ReadFileBytes(data.Path() / "big.bin"), "12345678ab");
}

TEST_F(CFileExTest, AbortCloseAndDestructionReleaseTheFile)
{
    const fs::path native = data.Path() / "c.bin";
    {
        CFileEx file;
        ASSERT_TRUE(file.Open(L"D:\\c.bin", CFileEx::kWriteWholeFile));
        EXPECT_TRUE(DescriptorFlagsOf(native).has_value());
    }
    // Leaving the scope destroys the CFileEx, and no descriptor stays open on the file.
    EXPECT_FALSE(DescriptorFlagsOf(native).has_value());

    CFileEx file;
    ASSERT_TRUE(file.Open(L"D:\\c.bin", CFileEx::kWriteWholeFile));
    // Abort closes the file and clears the name. The Close, Flush and Abort calls that follow on
    // the closed object are expected not to throw.
    file.Abort();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.FileName(), L"");
    EXPECT_FALSE(DescriptorFlagsOf(native).has_value());
    file.Close();
    file.Flush();
    file.Abort();

    ASSERT_TRUE(file.Open(L"D:\\c.bin", CFileEx::kWriteWholeFile));
    // Opening again while the object is still open succeeds. After the single Close no descriptor
    // remains, so the earlier descriptor was released by the reopen.
    ASSERT_TRUE(file.Open(L"D:\\c.bin", CFileEx::kSharedDataFile));
    EXPECT_TRUE(file.IsOpen());
    file.Close();
    EXPECT_FALSE(DescriptorFlagsOf(native).has_value());
}

}  // namespace
