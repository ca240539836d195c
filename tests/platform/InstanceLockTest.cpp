/*
 * Tests InstanceLock, a named lock held through a lock file in XDG_RUNTIME_DIR, or a per-user file
 * in /tmp when that variable is unusable. To hold a lock from another process, the test binary
 * starts a copy of itself. HoldLockWhenAsked runs during static initialization, before any test.
 * When both variables are set, it takes the lock, reports its state in a file and sleeps until
 * killed. The fixture points XDG_RUNTIME_DIR at a fresh folder for each test and restores it
 * afterwards.
 */
#include "platform/InstanceLock.h"

#include "platform/LastError.h"
#include "platform/Process.h"
#include "platform/Utf.h"
#include "support/TempDir.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::InstanceLock;
using platform::Process;
using State = InstanceLock::State;

constexpr const char* kHoldVariable = "NV_TEST_HOLD_INSTANCE_LOCK";
constexpr const char* kReportVariable = "NV_TEST_HOLD_REPORT";

// When this test program is started as the lock holder of a test below, it
// takes the lock, writes what it got into the report file and waits to be
// killed; it never reaches the tests.
bool HoldLockWhenAsked()
{
    const char* name = std::getenv(kHoldVariable);
    const char* report = std::getenv(kReportVariable);
    if (name == nullptr || report == nullptr) {
        return false;
    }
    InstanceLock lock(platform::Utf8ToWide(name));
    // The report is written to a .part file and then renamed, so the parent only sees it once it
    // is complete.
    const fs::path temp = std::string(report) + ".part";
    std::ofstream(temp) << (lock.GetState() == State::kOwned ? "owned" : "not owned");
    fs::rename(temp, report);
    // pause keeps the process, and so the lock, alive until the parent terminates it.
    for (;;) {
        pause();
    }
}

// Running at static initialization lets the holder copy act before the test runner starts.
[[maybe_unused]] const bool kHolder = HoldLockWhenAsked();

class InstanceLockTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old != nullptr) {
            previous_ = old;
        }
        setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (previous_) {
            setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }

    // Starts a copy of this program that holds the lock of `name`; returns
    // once it has reported.
    Process StartHolder(const std::string& name)
    {
        const fs::path report = scratch_.Path() / "report";
        // The variables are set just around Start so the child copy sees them, then removed so
        // later processes do not.
        setenv(kHoldVariable, name.c_str(), 1);
        setenv(kReportVariable, report.c_str(), 1);
        Process holder;
        // /proc/self/exe names this test binary, so the child is the same program.
        const int started = Process::Start(fs::read_symlink("/proc/self/exe").wstring(), L"holder", holder);
        unsetenv(kHoldVariable);
        unsetenv(kReportVariable);
        EXPECT_EQ(started, 0);
        // Polls in 10 ms waits and stops once the report exists or the child has ended. If the
        // child ended first, the check below fails.
        while (!fs::exists(report) && holder.Wait(10) == Process::WaitResult::kTimedOut) {
        }
        std::ifstream in(report);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), "owned");
        return holder;
    }

    TempDir runtime_;
    TempDir scratch_;
    std::optional<std::string> previous_;
};

TEST_F(InstanceLockTest, ASecondProcessFindsTheLockTakenUntilTheHolderEnds)
{
    Process holder = StartHolder("nvqx_install_20170309");
    ASSERT_TRUE(holder.IsValid());

    {
        InstanceLock lock(L"nvqx_install_20170309");
        // A lock held elsewhere is reported through both Error and the platform last error.
        EXPECT_EQ(lock.GetState(), State::kAlreadyExists);
        EXPECT_EQ(lock.Error(), platform::error::kAlreadyExists);
        EXPECT_EQ(platform::GetLastError(), platform::error::kAlreadyExists);
    }

    ASSERT_TRUE(holder.Terminate());
    // Waiting for the exit ensures the holder's lock is gone before the next attempt.
    ASSERT_EQ(holder.Wait(platform::kInfiniteWait), Process::WaitResult::kExited);

    InstanceLock lock(L"nvqx_install_20170309");
    EXPECT_EQ(lock.GetState(), State::kOwned);
    EXPECT_EQ(InstanceLock::LockFilePath(L"nvqx_install_20170309"), runtime_.Path() / "nvqx_install_20170309.lock");
}

TEST_F(InstanceLockTest, ReleaseLetsTheNextHolderIn)
{
    InstanceLock first(L"nvqx_install_20170309");
    ASSERT_EQ(first.GetState(), State::kOwned);
    InstanceLock second(L"nvqx_install_20170309");
    EXPECT_EQ(second.GetState(), State::kAlreadyExists);
    InstanceLock unrelated(L"another_name");
    EXPECT_EQ(unrelated.GetState(), State::kOwned);

    // Release frees the name within this process, so a new lock of the same name is owned.
    first.Release();
    EXPECT_EQ(first.GetState(), State::kReleased);
    InstanceLock third(L"nvqx_install_20170309");
    EXPECT_EQ(third.GetState(), State::kOwned);
}

TEST_F(InstanceLockTest, NamesNeverLeaveTheFolder)
{
    const struct {
        const wchar_t* name;
        const char* file;
    } cases[] = {
        {L"../../etc/passwd", ".._.._etc_passwd.lock"},
        {LR"(Global\nvqx)", "Global_nvqx.lock"},
        {L"..", "...lock"},
        {L"a:b*c\n", "a_b_c_.lock"},
        {L"诺瓦 星阵", "诺瓦_星阵.lock"},
    };
    // Slashes, backslashes, colons, asterisks, newlines and blanks become underscores, so every
    // file lands directly in the runtime folder. ".." survives only as part of a file name.
    for (const auto& c : cases) {
        EXPECT_EQ(InstanceLock::LockFilePath(c.name), runtime_.Path() / c.file);
        InstanceLock lock(c.name);
        EXPECT_EQ(lock.GetState(), State::kOwned);
    }
    // An empty name and a 300-character name give no path, and their locks fail.
    EXPECT_TRUE(InstanceLock::LockFilePath(L"").empty());
    EXPECT_TRUE(InstanceLock::LockFilePath(std::wstring(300, L'x')).empty());
    EXPECT_EQ(InstanceLock(L"").GetState(), State::kFailed);
    EXPECT_EQ(InstanceLock(std::wstring(300, L'x')).GetState(), State::kFailed);
}

TEST_F(InstanceLockTest, FallsBackToAPerUserFileInTmp)
{
    setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    // A relative XDG_RUNTIME_DIR counts as unset, and both fall back to /tmp/name-euid.lock.
    EXPECT_EQ(InstanceLock::LockFilePath(L"nvqx"), fs::path("/tmp") / ("nvqx-" + std::to_string(geteuid()) + ".lock"));
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceLock::LockFilePath(L"nvqx"), fs::path("/tmp") / ("nvqx-" + std::to_string(geteuid()) + ".lock"));
}

TEST_F(InstanceLockTest, RefusesALinkInPlaceOfTheFile)
{
    const fs::path victim = scratch_.Path() / "victim";
    std::ofstream(victim) << "keep";
    // A symlink and a folder stand where the lock files would go.
    fs::create_symlink(victim, runtime_.Path() / "linked.lock");
    fs::create_directory(runtime_.Path() / "folder.lock");

    InstanceLock linked(L"linked");
    EXPECT_EQ(linked.GetState(), State::kFailed);
    // The symlink is refused with ELOOP.
    EXPECT_EQ(linked.Error(), ELOOP);
    InstanceLock folder(L"folder");
    EXPECT_EQ(folder.GetState(), State::kFailed);

    std::ifstream in(victim);
    std::string content;
    in >> content;
    // The link's target file keeps its content.
    EXPECT_EQ(content, "keep");
}

}  // namespace
