/*
 * Drives the CommonUtils process helpers against real Linux processes inside a temporary Wine
 * prefix. The fixture maps drive D: to a fresh temporary folder, so Windows paths under D: resolve
 * to files the test creates. RunProgram is checked with a shell script that records the arguments
 * it receives. FindProcessByPath and KillProcessesByName are checked with copies of /bin/sleep
 * started under chosen folder and file names.
 */
#include "util/ProcessUtils.h"

#include "platform/LastError.h"
#include "platform/Process.h"
#include "platform/ThreadIds.h"
#include "platform/WinePrefix.h"
#include "support/ScopedWinePrefix.h"
#include "support/TempDir.h"
#include "util/StringUtils.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::Process;

// A prefix whose drive D: is a fresh folder, as an install folder on D:.
class ProcessUtilsTest : public testing::Test {
protected:
    // drive_ is declared before prefix_, so the folder exists when it is mapped. On teardown the
    // prefix goes first, then the folder.
    void SetUp() override { prefix_.AddDrive(L'D', drive_.Path()); }

    // Copies a real program (sleep) to `name` under D: and starts it there;
    // its executable then reads back as that Windows path.
    Process StartSleeper(const std::string& folder, const std::string& name)
    {
        fs::create_directories(drive_.Path() / folder);
        const fs::path file = drive_.Path() / folder / name;
        // The existence check keeps copy_file from failing when a test starts the same name in the
        // same folder twice.
        if (!fs::exists(file)) {
            fs::copy_file("/bin/sleep", file);
        }
        const std::wstring windowsPath = platform::ToWindowsPath(file);
        Process process;
        // The path is quoted because folder names may contain spaces. The 3600-second sleep keeps
        // the process alive until the test ends it.
        EXPECT_EQ(Process::Start(windowsPath, L"\"" + windowsPath + L"\" 3600", process), 0);
        return process;
    }

    TempDir drive_;
    ScopedWinePrefix prefix_;
};

TEST_F(ProcessUtilsTest, RunProgramStartsTheLauncherWithoutWaiting)
{
    const fs::path record = drive_.Path() / "record";
    fs::create_directories(drive_.Path() / "诺瓦星阵");
    // The script writes to a .part file and renames it afterwards. The rename lets the polling
    // loop below see the record only once it is complete.
    std::ofstream(drive_.Path() / "诺瓦星阵" / "NorvaLauncher.exe")
        << "#!/bin/sh\nprintf '[%s]' \"$@\" > '" << record.string() << ".part'\nmv '" << record.string() << ".part' '"
        << record.string() << "'\n";

    const std::wstring launcher = LR"(D:\诺瓦星阵\NorvaLauncher.exe)";
    CommonUtils::ProcessRecord started;
    // The command line is the unquoted launcher path followed by -i "20" -d. The script's record
    // shows the quotes around 20 are removed before the arguments reach it.
    ASSERT_EQ(CommonUtils::RunProgram(&started, launcher, StringUtils::FormatWide(L"%s -i \"%d\" -d", launcher, 20)), 0);
    EXPECT_NE(started.processId, 0U);
    // On Linux the main thread's id equals the process id.
    EXPECT_EQ(started.threadId, started.processId);

    // RunProgram returns without waiting, so the test polls until the script has written its
    // record.
    while (!fs::exists(record)) {
        usleep(1000);
    }
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[-i][20][-d]");
}

TEST_F(ProcessUtilsTest, RunProgramReportsAMissingProgram)
{
    // The 7 and 8 are sentinels showing that a failed start leaves the record untouched. A null
    // record pointer is accepted as well.
    CommonUtils::ProcessRecord untouched{7, 8};
    EXPECT_EQ(CommonUtils::RunProgram(&untouched, LR"(D:\missing.exe)", LR"(D:\missing.exe -i "20" -d)"),
              platform::error::kFileNotFound);
    EXPECT_EQ(untouched.processId, 7U);
    EXPECT_EQ(CommonUtils::RunProgram(nullptr, L"", LR"(D:\missing.exe)"), platform::error::kFileNotFound);
}

TEST_F(ProcessUtilsTest, FindsAProcessRunningFromInsideAFolder)
{
    Process launcher = StartSleeper("Norva Dir/bin", "NorvaLauncher.exe");
    const uint32_t pid = static_cast<uint32_t>(launcher.Id());

    // Matching is by folder prefix or by the full executable path, ignoring case. The ".more" case
    // shows a longer path does not match, and an empty path matches nothing.
    EXPECT_EQ(CommonUtils::FindProcessByPath(LR"(D:\Norva Dir)"), pid);
    EXPECT_EQ(CommonUtils::FindProcessByPath(LR"(d:\NORVA DIR\BIN\norvalauncher.EXE)"), pid);
    EXPECT_EQ(CommonUtils::FindProcessByPath(LR"(D:\Norva Dir\bin\NorvaLauncher.exe.more)"), 0U);
    EXPECT_EQ(CommonUtils::FindProcessByPath(LR"(D:\Other)"), 0U);
    EXPECT_EQ(CommonUtils::FindProcessByPath(L""), 0U);
    // Looking up the test program's own executable does not return the current process id.
    EXPECT_NE(CommonUtils::FindProcessByPath(platform::ToWindowsPath(fs::read_symlink("/proc/self/exe"))),
              platform::CurrentProcessId());

    ASSERT_TRUE(launcher.Terminate());
    EXPECT_EQ(launcher.Wait(platform::kInfiniteWait), Process::WaitResult::kExited);
    EXPECT_EQ(CommonUtils::FindProcessByPath(LR"(D:\Norva Dir)"), 0U);
}

TEST_F(ProcessUtilsTest, KillsEveryProcessWithExactlyThatName)
{
    // The pid in the name keeps parallel runs from killing each other's sleepers.
    const std::string name = "nvkill-" + std::to_string(getpid()) + ".exe";
    Process first = StartSleeper("a", name);
    Process second = StartSleeper("b", name);
    // This name ends the same way but is not an exact match, so it must survive the kill.
    Process other = StartSleeper("a", "Nv" + name);

    const std::wstring wideName = StringUtils::Utf8ToWide(name);
    std::wstring upper = wideName;
    // The generated name starts with a lowercase 'n', so this copy differs only in case. The
    // result of 0 shows name matching here is case-sensitive.
    upper[0] = L'N';
    EXPECT_EQ(CommonUtils::KillProcessesByName(upper), 0);
    EXPECT_EQ(first.Wait(0), Process::WaitResult::kTimedOut);

    EXPECT_EQ(CommonUtils::KillProcessesByName(wideName), 2);
    int code = 0;
    for (Process* killed : {&first, &second}) {
        EXPECT_EQ(killed->Wait(platform::kInfiniteWait), Process::WaitResult::kExited);
        ASSERT_TRUE(killed->ExitCode(code));
        // 128 + 9 is how ExitCode reports a process ended by signal 9 (SIGKILL).
        EXPECT_EQ(code, 128 + 9);
    }
    EXPECT_EQ(other.Wait(0), Process::WaitResult::kTimedOut);
    EXPECT_TRUE(other.Terminate());
    EXPECT_EQ(other.Wait(platform::kInfiniteWait), Process::WaitResult::kExited);
}

}  // namespace
