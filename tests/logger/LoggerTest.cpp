/*
 * Tests the file, console and trace loggers by capturing their output. FdCapture swaps stdout or
 * stderr for a temporary file while it lives, and Finish restores the descriptor and returns the
 * bytes written. File output is read back as little-endian UTF-16. Console and trace output is
 * compared as UTF-8. The regular expressions match the timestamp and the process and thread id
 * prefix that each formatted line carries.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "logger/ConsoleLogger.h"
#include "logger/FileLogger.h"
#include "logger/Log.h"
#include "logger/TraceLogger.h"
#include "platform/ThreadIds.h"
#include "platform/Utf.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

namespace {

// Points a file descriptor (1 or 2) at a temporary file while it lives.
class FdCapture {
public:
    FdCapture(int fd, const std::filesystem::path& file) : fd_(fd), file_(file)
    {
        // dup keeps the original descriptor so Restore can put it back. After dup2 the target
        // descriptor is no longer needed and is closed.
        saved_ = dup(fd_);
        const int target = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(target, fd_);
        close(target);
    }
    ~FdCapture() { Restore(); }
    FdCapture(const FdCapture&) = delete;
    FdCapture& operator=(const FdCapture&) = delete;

    std::string Finish()
    {
        Restore();
        return ReadFileBytes(file_);
    }

private:
    // Setting saved_ to -1 makes Restore run once only, so calling Finish and then the destructor
    // does not restore twice.
    void Restore()
    {
        if (saved_ >= 0) {
            dup2(saved_, fd_);
            close(saved_);
            saved_ = -1;
        }
    }

    int fd_;
    std::filesystem::path file_;
    int saved_ = -1;
};

std::wstring ReadUtf16File(const std::filesystem::path& path)
{
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Pairs bytes low byte first: bytes 0x41 0x00 become unit 0x0041. An odd trailing byte is
        // flagged by the EXPECT above and otherwise ignored.
        units.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    }
    return platform::Utf16ToWide(units);
}

std::wstring Ids()
{
    // Brackets are escaped because the result is used inside a regular expression.
    return L"\\[pid:" + std::to_wstring(platform::CurrentProcessId()) + L"\\]\\[tid:" +
           std::to_wstring(platform::CurrentThreadId()) + L"\\]";
}

const std::wstring kStamp = L"\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\]\\[tick:\\d+\\]";

TEST(Logger, MacroWritesPositionedLineToFileAndPlainLineToTrace)
{
    TempDir dir;
    FileLogger& file = CSingleton<FileLogger>::Instance();
    ASSERT_TRUE(file.Open(dir.Path() / "log.txt"));
    FdCapture err(STDERR_FILENO, dir.Path() / "stderr");
    const std::wstring a = L"域名.example";
    const std::wstring b = L"127.0.0.2";
    // __LINE__ + 1 is the line of the LOG_INFO call below, which the file sink writes as
    // file:line.
    const int line = __LINE__ + 1;
    LOG_INFO(L"CHttpCommand setip %s %s", a, b);
    const std::string traced = err.Finish();
    file.Close();

    // The trace line sent to stderr carries no source position, while the file line below adds
    // [path:line] between the ids and the text.
    const std::wregex traceLine(L"\\[INFO\\]" + kStamp + Ids() + L"CHttpCommand setip 域名\\.example 127\\.0\\.0\\.2\r\n");
    EXPECT_TRUE(std::regex_match(platform::Utf8ToWide(traced), traceLine)) << traced;

    const std::wregex fileLine(L"\\[INFO\\]" + kStamp + Ids() + L"\\[[^\\]]*LoggerTest\\.cpp:" + std::to_wstring(line) +
                               L"\\]CHttpCommand setip 域名\\.example 127\\.0\\.0\\.2\r\n");
    const std::wstring written = ReadUtf16File(dir.Path() / "log.txt");
    EXPECT_TRUE(std::regex_match(written, fileLine)) << platform::WideToUtf8(written);
}

TEST(Logger, FileBytesAreUtf16LittleEndianWithoutMark)
{
    TempDir dir;
    FileLogger logger;
    ASSERT_TRUE(logger.Open(dir.Path() / "a.log"));
    logger.SetFormat(std::make_unique<LogFormat>(LogFormat{0, true}));
    logger.Log(2, L"诺%d", 1);
    logger.Close();
    // No byte-order mark comes first. Six tag characters, one message character, "1" and CR LF at
    // two bytes each make the 20 expected bytes.
    EXPECT_EQ(ReadFileBytes(dir.Path() / "a.log"), std::string("[\0E\0R\0R\0O\0]\0\xFA\x8B" "1\0\r\0\n\0", 20));
}

TEST(Logger, TagsFormatsAndVerbatimText)
{
    TempDir dir;
    FileLogger logger;
    ASSERT_TRUE(logger.Open(dir.Path() / "b.log"));
    // With false as the second field no CR LF is written, so the lines below run together in the
    // file.
    logger.SetFormat(std::make_unique<LogFormat>(LogFormat{0, false}));
    logger.Log(0, L"a%d", 1);
    logger.Log(1, L"b");
    // Level 7 gets no tag, levels 0 and 1 give INFO and WARN, and Info called with no arguments
    // writes its text verbatim, %d and %s included.
    logger.Log(7, L"c");
    logger.Info(L"100%d done %s");
    logger.Error(L"e");
    logger.SetFormat(std::make_unique<LogFormat>(LogFormat{LogFormat::kThreadId | 1, true}));
    // The kThreadId flag adds the [tid:] part, and this overload adds the given file and line, 9,
    // as [./x/F.cpp:9].
    logger.Log(0, 9, L"./x/F.cpp", L"m");
    logger.Close();
    EXPECT_EQ(ReadUtf16File(dir.Path() / "b.log"),
              L"[INFO]a1[WARN]bc[INFO]100%d done %s[ERRO]e[INFO][tid:" +
                  std::to_wstring(platform::CurrentThreadId()) + L"][./x/F.cpp:9]m\r\n");
}

TEST(Logger, LongMessageIsWrittenWhole)
{
    TempDir dir;
    FileLogger logger;
    ASSERT_TRUE(logger.Open(dir.Path() / "c.log"));
    logger.SetFormat(std::make_unique<LogFormat>(LogFormat{0, false}));
    // 10000 wide characters check that long output is neither truncated nor split.
    const std::wstring big(10000, L'诺');
    logger.Log(0, L"%s", big);
    logger.Close();
    EXPECT_EQ(ReadUtf16File(dir.Path() / "c.log"), L"[INFO]" + big);
}

TEST(Logger, SinksThatAreNotReadyWriteNothing)
{
    TempDir dir;
    FdCapture out(STDOUT_FILENO, dir.Path() / "stdout");
    FdCapture err(STDERR_FILENO, dir.Path() / "stderr");
    FileLogger noStream;
    // A FileLogger that was never opened drops the line.
    noStream.Log(0, L"dropped %d", 1);
    ConsoleLogger console;
    console.Info(L"dropped");
    TraceLogger trace;
    trace.SetEnabled(false);
    trace.Error(L"dropped");
    trace.SetEnabled(true);
    // The trace logger writes nothing while disabled, and also nothing when enabled with a null
    // format.
    trace.SetFormat(nullptr);
    trace.Info(L"dropped");
    // Before SetEnabled and SetFormat the console logger wrote nothing, so stdout holds only the
    // line after this point, encoded as UTF-8.
    console.SetEnabled(true);
    console.SetFormat(std::make_unique<LogFormat>(LogFormat{0, true}));
    console.Info(L"控制台");
    EXPECT_EQ(out.Finish(), "[INFO]\xE6\x8E\xA7\xE5\x88\xB6\xE5\x8F\xB0\r\n");
    EXPECT_EQ(err.Finish(), "");
    // Opening a file inside a directory that does not exist fails.
    EXPECT_FALSE(noStream.Open(dir.Path() / "missing" / "x.log"));
}

TEST(Logger, ConcurrentLinesNeverInterleave)
{
    TempDir dir;
    FileLogger logger;
    ASSERT_TRUE(logger.Open(dir.Path() / "d.log"));
    logger.SetFormat(std::make_unique<LogFormat>(LogFormat{0, true}));
    constexpr int kLines = 300;
    const std::wstring a(200, L'a');
    const std::wstring b(200, L'b');
    // Two threads each write 300 lines of 200 identical characters, so any interleaving inside a
    // line would produce a mixed line.
    std::thread first([&] {
        for (int i = 0; i < kLines; ++i) {
            logger.Log(0, L"%s", a);
        }
    });
    std::thread second([&] {
        for (int i = 0; i < kLines; ++i) {
            logger.Log(0, L"%s", b);
        }
    });
    first.join();
    second.join();
    logger.Close();

    const std::wstring text = ReadUtf16File(dir.Path() / "d.log");
    std::vector<std::wstring> lines;
    for (size_t start = 0, end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    // Exactly 600 CR LF-terminated lines must exist, each made of one thread's characters only.
    ASSERT_EQ(lines.size(), 2u * kLines);
    for (const std::wstring& lineText : lines) {
        EXPECT_TRUE(lineText == L"[INFO]" + a || lineText == L"[INFO]" + b);
    }
}

}  // namespace
