/*
 * Tests how Windows-style application names and command lines become a LaunchPlan, and how Process
 * starts, waits for, terminates and reaps the resulting children. PlanLaunch is checked alone for
 * Wine and direct launches and for its error codes. Process::Start then runs small shell scripts
 * that record what they received, so argument splitting, environment, working directory and
 * inherited descriptors can be read back from a file. Each test gets its own Wine prefix and
 * temporary directory, and drives are mapped with AddDrive before Windows paths are used.
 */
#include "platform/Process.h"

#include "platform/LastError.h"
#include "platform/ThreadIds.h"
#include "platform/WinePrefix.h"
#include "support/FileContents.h"
#include "support/ScopedWinePrefix.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::LaunchPlan;
using platform::Process;

void WriteFile(const fs::path& path, const std::string& content, bool executable)
{
    WriteFileBytes(path, content);
    fs::permissions(path, executable ? fs::perms(0755) : fs::perms(0644));
}

// A stand-in program that writes its arguments, one marker variable, its
// working directory and whether descriptor 77 reached it into `record`,
// then exits with 3.
std::string RecorderScript(const fs::path& record)
{
    // Each argument is printed in brackets, so empty arguments and embedded spaces or quotes stay
    // visible. pwd -P resolves links so the result can be compared with the canonical current
    // directory.
    return "#!/bin/sh\n"
           "{\n"
           "  for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
           "  printf 'mark=%s\\n' \"$NV_TEST_MARK\"\n"
           "  printf 'wineprefix=%s\\n' \"$WINEPREFIX\"\n"
           "  printf 'cwd=%s\\n' \"$(pwd -P)\"\n"
           "  if [ -e /proc/$$/fd/77 ]; then echo fd77=open; else echo fd77=closed; fi\n"
           "} > '" + record.string() + "'\n"
           "exit 3\n";
}

const char* kSleeperScript = "#!/bin/sh\nexec sleep 3600\n";

class ProcessTest : public testing::Test {
protected:
    ScopedWinePrefix prefix_;
    TempDir dir_;
};

TEST_F(ProcessTest, PlansAWindowsProgramThroughWine)
{
    prefix_.AddDrive(L'D', dir_.Path());
    // The explicit length keeps the embedded zero byte, which would otherwise end the literal. The
    // file is left without the execute bit.
    WriteFile(dir_.Path() / "setup.exe", std::string("MZ\x90\0\3", 5), false);

    LaunchPlan plan;
    ASSERT_EQ(platform::PlanLaunch(LR"(D:\setup.exe)", LR"(D:\setup.exe /S "/unpack=D:\诺瓦 网络" /launch=off)", plan), 0);

    const fs::path native = *platform::ToNativePath(LR"(D:\setup.exe)");
    EXPECT_EQ(plan.file, "wine");
    // The Windows path becomes the native path handed to wine, while the rest of the command line
    // is split by Windows rules: the quotes around the word with a space are removed and its
    // backslash is kept.
    EXPECT_EQ(plan.argv, (std::vector<std::string>{"wine", native.string(), "/S", "/unpack=D:\\诺瓦 网络", "/launch=off"}));
    EXPECT_EQ(plan.winePrefix, platform::WinePrefixDir().string());
}

TEST_F(ProcessTest, PlansOtherFilesToRunDirectly)
{
    const fs::path script = dir_.Path() / "launcher.sh";
    WriteFile(script, kSleeperScript, false);
    WriteFile(dir_.Path() / "m", "M", false);
    const std::wstring native = script.wstring();

    struct Case {
        std::wstring application;
        std::wstring commandLine;
        std::vector<std::string> argv;
    };
    // argv[0] comes from the first word of the command line, not from the application path. With
    // no application, that quoted first word names the file, and an empty command line leaves argv
    // holding only the path. Neither file is executable, yet both are planned to run directly.
    const Case cases[] = {
        {native, L"launcher -i \"20\" -d", {"launcher", "-i", "20", "-d"}},
        {L"", L"\"" + native + L"\" a", {script.string(), "a"}},
        {native, L"", {script.string()}},
        {(dir_.Path() / "m").wstring(), L"m x", {"m", "x"}},
    };
    for (const Case& c : cases) {
        LaunchPlan plan;
        ASSERT_EQ(platform::PlanLaunch(c.application, c.commandLine, plan), 0) << c.commandLine;
        EXPECT_EQ(plan.argv, c.argv) << c.commandLine;
        EXPECT_TRUE(plan.winePrefix.empty());
        EXPECT_NE(plan.file.find('/'), std::string::npos);
    }
}

TEST_F(ProcessTest, RefusesWhatCannotBeStarted)
{
    struct Case {
        std::wstring application;
        std::wstring commandLine;
        int error;
    };
    // Missing files, unmapped drives, relative names and UNC paths all report file-not-found. An
    // empty request, or a command line that starts with a blank, is an invalid parameter.
    const Case cases[] = {
        {(dir_.Path() / "missing.exe").wstring(), L"missing.exe", platform::error::kFileNotFound},
        {LR"(Q:\missing.exe)", L"", platform::error::kFileNotFound},
        {L"relative.exe", L"", platform::error::kFileNotFound},
        {LR"(\\server\share\x.exe)", L"", platform::error::kFileNotFound},
        {L"", L"", platform::error::kInvalidParameter},
        {L"", L"  after-blank", platform::error::kInvalidParameter},
    };
    for (const Case& c : cases) {
        LaunchPlan plan;
        EXPECT_EQ(platform::PlanLaunch(c.application, c.commandLine, plan), c.error) << c.application;
        // PlanLaunch also leaves its error in GetLastError, and Start reports the same code
        // without making the handle valid.
        EXPECT_EQ(platform::GetLastError(), c.error);
        Process process;
        EXPECT_EQ(Process::Start(c.application, c.commandLine, process), c.error);
        EXPECT_FALSE(process.IsValid());
    }

    const fs::path script = dir_.Path() / "x.sh";
    WriteFile(script, kSleeperScript, true);
    LaunchPlan plan;
    // The length of 5 keeps the zero inside the command line, which PlanLaunch rejects even for an
    // executable script.
    EXPECT_EQ(platform::PlanLaunch(script.wstring(), std::wstring(L"x a\0b", 5), plan), platform::error::kInvalidParameter);

    Process process;
    const LaunchPlan missingProgram{"nv-no-such-program", {"nv-no-such-program"}, ""};
    EXPECT_EQ(Process::Start(missingProgram, process), platform::error::kFileNotFound);
}

TEST_F(ProcessTest, ChildGetsArgumentsEnvironmentAndNoExtraDescriptors)
{
    const fs::path record = dir_.Path() / "record.txt";
    const fs::path script = dir_.Path() / "recorder.sh";
    WriteFile(script, RecorderScript(record), false);

    const int open = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(open, 0);
    // dup2 gives descriptor 77 without close-on-exec, so only Start's own handling can keep it out
    // of the child.
    ASSERT_EQ(dup2(open, 77), 77);
    setenv("NV_TEST_MARK", "诺瓦 mark", 1);

    Process process;
    const int started = Process::Start(script.wstring(), LR"(recorder "two words" a\"b "" /unpack=D:\x\)", process);
    // Removing the variable and the descriptor right after Start shows that the child took its
    // environment at launch. The record still has the mark, while fd77=closed comes from Start and
    // not from these closes.
    unsetenv("NV_TEST_MARK");
    close(77);
    close(open);
    ASSERT_EQ(started, 0);

    EXPECT_EQ(process.Wait(platform::kInfiniteWait), Process::WaitResult::kExited);
    int code = -1;
    ASSERT_TRUE(process.ExitCode(code));
    EXPECT_EQ(code, 3);
    // The command line splits into four arguments: "two words" stays one, a\"b becomes a"b, "" is
    // an empty argument and the trailing backslash survives. WINEPREFIX passes through unchanged
    // for a direct launch, and the child starts in this process's directory.
    EXPECT_EQ(ReadFileBytes(record), "[two words]\n[a\"b]\n[]\n[/unpack=D:\\x\\]\n"
                                "mark=诺瓦 mark\nwineprefix=" + std::string(std::getenv("WINEPREFIX")) +
                                    "\ncwd=" + fs::canonical(fs::current_path()).string() + "\nfd77=closed\n");
    // Start marks the script executable for its owner, since it was written with 0644.
    EXPECT_NE(fs::status(script).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(ProcessTest, WindowsProgramsGetTheirPrefix)
{
    const fs::path record = dir_.Path() / "record.txt";
    const fs::path script = dir_.Path() / "fake-wine";
    WriteFile(script, RecorderScript(record), true);
    setenv("WINEPREFIX", "/somewhere/else", 1);

    Process process;
    // argv[0] is "wine" while the file run is the recorder, which prints only the later arguments.
    // The plan's prefix must replace the WINEPREFIX set above, and the unset marker shows as an
    // empty mark.
    const LaunchPlan plan{script.string(), {"wine", "/x/setup.exe", "/S"}, prefix_.Dir().string()};
    ASSERT_EQ(Process::Start(plan, process), 0);
    EXPECT_EQ(process.Wait(platform::kInfiniteWait), Process::WaitResult::kExited);
    EXPECT_NE(ReadFileBytes(record).find("[/x/setup.exe]\n[/S]\nmark=\nwineprefix=" + prefix_.Dir().string() + "\n"),
              std::string::npos)
        << ReadFileBytes(record);
}

TEST_F(ProcessTest, WaitTimesOutUntilTheProcessIsKilled)
{
    const fs::path script = dir_.Path() / "sleeper.sh";
    WriteFile(script, kSleeperScript, true);
    Process process;
    ASSERT_EQ(Process::Start(script.wstring(), L"sleeper", process), 0);

    // A zero timeout only polls, and no exit code exists while the child runs.
    EXPECT_EQ(process.Wait(0), Process::WaitResult::kTimedOut);
    int code = 0;
    EXPECT_FALSE(process.ExitCode(code));

    Process other = Process::Open(process.Id(), Process::Access::kTerminate);
    ASSERT_TRUE(other.IsValid());
    EXPECT_TRUE(other.Terminate());
    EXPECT_EQ(other.Wait(platform::kInfiniteWait), Process::WaitResult::kExited);
    // The handle from Open sees the exit but gets no exit code; only the handle that started the
    // child gets one.
    EXPECT_FALSE(other.ExitCode(code));

    EXPECT_EQ(process.Wait(platform::kInfiniteWait), Process::WaitResult::kExited);
    ASSERT_TRUE(process.ExitCode(code));
    // 128 + 9 follows the shell convention for a process ended by signal 9.
    EXPECT_EQ(code, 128 + 9);
}

TEST_F(ProcessTest, AChildClosedWithoutWaitingIsReaped)
{
    const fs::path script = dir_.Path() / "sleeper.sh";
    WriteFile(script, kSleeperScript, true);
    Process process;
    ASSERT_EQ(Process::Start(script.wstring(), L"sleeper", process), 0);
    const int pid = process.Id();
    // The child is still running when its handle is closed, so reaping must happen after Close
    // returns.
    process.Close();
    EXPECT_FALSE(process.IsValid());

    Process watcher = Process::Open(pid, Process::Access::kTerminate);
    ASSERT_TRUE(watcher.IsValid());
    ASSERT_TRUE(watcher.Terminate());
    ASSERT_EQ(watcher.Wait(platform::kInfiniteWait), Process::WaitResult::kExited);
    // Once reaped, the process is gone from /proc; a zombie would stay.
    const fs::path entry = "/proc/" + std::to_string(pid);
    while (fs::exists(entry)) {
        usleep(1000);
    }
}

TEST_F(ProcessTest, HandlesRefuseWhatTheyCannotDo)
{
    Process empty;
    EXPECT_EQ(empty.Wait(0), Process::WaitResult::kFailed);
    EXPECT_FALSE(empty.Terminate());
    EXPECT_FALSE(Process::Open(0, Process::Access::kWait).IsValid());
    EXPECT_FALSE(Process::Open(INT_MAX, Process::Access::kWait).IsValid());
    // The failed Open leaves ESRCH, no such process, in GetLastError.
    EXPECT_EQ(platform::GetLastError(), ESRCH);
}

TEST_F(ProcessTest, ReadsProcessesFromProc)
{
    prefix_.AddDrive(L'D', dir_.Path());
    fs::create_directory(dir_.Path() / "Norva");
    // A copy of sleep under an .exe name on drive D is started through its Windows path, so its
    // image path can be compared with that same Windows path.
    fs::copy_file("/bin/sleep", dir_.Path() / "Norva" / "NorvaLauncher.exe");
    Process process;
    ASSERT_EQ(Process::Start(LR"(D:\Norva\NorvaLauncher.exe)", LR"(D:\Norva\NorvaLauncher.exe 3600)", process), 0);

    const std::vector<int> ids = platform::ListProcessIds();
    // ListProcessIds returns ids in ascending order, which lets binary_search find this process
    // and the child.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), static_cast<int>(platform::CurrentProcessId())));
    EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), process.Id()));

    EXPECT_EQ(platform::GetProcessImagePath(process.Id()), std::wstring(LR"(D:\Norva\NorvaLauncher.exe)"));
    EXPECT_EQ(platform::GetProcessImagePath(static_cast<int>(platform::CurrentProcessId())),
              platform::ToWindowsPath(fs::read_symlink("/proc/self/exe")));
    EXPECT_EQ(platform::GetProcessImagePath(INT_MAX), std::nullopt);

    ASSERT_TRUE(process.Terminate());
    EXPECT_EQ(process.Wait(platform::kInfiniteWait), Process::WaitResult::kExited);
}

TEST_F(ProcessTest, ImagePathOfWineProcessesComesFromTheirCommandLine)
{
    using namespace std::string_literals;
    struct Case {
        const char* executable;
        std::string cmdline;
        std::wstring expected;
    };
    // For Wine loaders, the first NUL-terminated command-line field is reported when it starts
    // with a drive letter, a colon and either slash, for example d:/x/a.exe. Otherwise the
    // executable becomes a path on Z:, so /nv-test/wine/wine64 gives Z:\nv-test\wine\wine64.
    // python3 is not a loader and keeps its own path even with a .exe field.
    const Case cases[] = {
        {"/nv-test/wine/wine64-preloader", "C:\\Program Files\\诺瓦\\nvinstaller.exe\0/S\0"s,
         L"C:\\Program Files\\诺瓦\\nvinstaller.exe"},
        {"/nv-test/wine/wine", "d:/x/a.exe\0"s, L"d:/x/a.exe"},
        {"/nv-test/wine-preloader", "C:\\a.exe\0"s, L"C:\\a.exe"},
        // Not a Windows path, not terminated, or not a Wine loader: the executable.
        {"/nv-test/wine/wine64", "/nv-test/wine/wine64\0x\0"s, L"Z:\\nv-test\\wine\\wine64"},
        {"/nv-test/wine/wine64", "C:\\cut-off"s, L"Z:\\nv-test\\wine\\wine64"},
        {"/nv-test/wine/wine64", "C:\0"s, L"Z:\\nv-test\\wine\\wine64"},
        {"/nv-test/wine/wine64", ""s, L"Z:\\nv-test\\wine\\wine64"},
        {"/nv-test/python3", "C:\\fake.exe\0"s, L"Z:\\nv-test\\python3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ImagePathFromProcFacts(c.executable, c.cmdline), c.expected) << c.executable;
    }
}

}  // namespace
