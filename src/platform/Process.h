#pragma once
// Process: starting programs, waiting for them, finding and ending them.
//
// Contract
// - PlanLaunch() decides how a program would be started, without starting
//   anything: the application path (a Windows path "D:\a\b.exe" or a
//   native one "/tmp/x"; when empty, the first argument of the command
//   line) names the file; the Windows command line is split with the
//   Windows rules (platform/CommandLine.h), never by a shell.
//   * A file whose first two bytes are "MZ" is a Windows program: the plan
//     is `wine <native path> <arguments after the first>`, with wine
//     searched in PATH and WINEPREFIX set to WinePrefixDir() for the child.
//   * Any other file runs directly: the argument vector is the split
//     command line (the application path alone when the line is empty).
//   Result 0 and the plan, or an errno-style code: kFileNotFound when the
//   file is missing or the path maps to no native file, kInvalidParameter
//   for an empty request or an argument with an embedded zero, or the
//   error of opening or reading the file.
// - Process::Start() runs a plan. A `file` without a slash is searched in
//   PATH; a path is first given its owner's run bit when it lacks it. The
//   child inherits the environment (plus the plan's WINEPREFIX), the
//   working directory and descriptors 0 to 2, nothing else; signal
//   dispositions and the signal mask start at their defaults. Result 0 and
//   the started process, or an errno-style code (a missing program gives
//   kFileNotFound).
// - A Process object is a handle, as a Windows process handle: it stays
//   valid while the process lives and after, and its id is never confused
//   with a later process that reuses the number. It is move-only; closing
//   or destroying it does not affect the process. A child that is closed
//   before it was waited for is reaped in the background when it ends, so
//   no child of this program is left a zombie.
// - Wait(timeoutMs) waits until the process has ended or the time is up
//   (kInfiniteWait: no limit; 0: a poll). kExited: it has ended (for a
//   child started here the exit code is known); kTimedOut: it still runs;
//   kFailed: the handle is empty or the wait failed (last error set).
// - ExitCode(): true with the code once a child started here was seen to
//   exit; a child killed by signal N reports 128 + N. False for processes
//   that were opened, and before the exit.
// - Terminate() sends SIGKILL (Linux cannot give the exit code that
//   TerminateProcess takes). True: the signal was sent; false: the process
//   may not be ended by this program or the handle is empty (last error
//   set).
// - Open(pid, access) opens an existing process: kWait for waiting only,
//   kTerminate also checks that this program may end it. An empty handle
//   (last error set) when the process does not exist or may not be ended.
// - The /proc readers check every length and fail cleanly on any content:
//   ListProcessIds() returns the ids of the processes (not threads) in
//   ascending order; GetProcessImagePath() returns the Windows path of a
//   process's executable, or nullopt when it cannot be read (another
//   user's process, a zombie, a kernel thread). ImagePathFromProcFacts()
//   is its pure part: for a Wine process (the executable is one of Wine's
//   loaders) the first argument of the command line, when it is a Windows
//   path; otherwise the executable mapped with ToWindowsPath().
// - One Process object is used by one thread at a time; the free
//   functions may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr uint32_t kInfiniteWait = 0xFFFFFFFFu;

struct LaunchPlan {
    std::string file;                // run by exec; a name without '/' is searched in PATH
    std::vector<std::string> argv;   // the child's argument vector, UTF-8
    std::string winePrefix;          // not empty: the program is a Windows one, run by wine
};

int PlanLaunch(std::wstring_view applicationPath, std::wstring_view commandLine, LaunchPlan& plan);

class Process {
public:
    enum class WaitResult { kExited, kTimedOut, kFailed };
    enum class Access { kWait, kTerminate };

    Process() = default;
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    static int Start(const LaunchPlan& plan, Process& started);
    // PlanLaunch() followed by Start().
    static int Start(std::wstring_view applicationPath, std::wstring_view commandLine, Process& started);
    static Process Open(int pid, Access access);

    bool IsValid() const { return pidfd_ >= 0; }
    int Id() const { return pid_; }

    WaitResult Wait(uint32_t timeoutMs);
    bool ExitCode(int& code) const;
    bool Terminate();
    void Close();

private:
    Process(int pid, int pidfd, bool child) : pid_(pid), pidfd_(pidfd), child_(child) {}
    void TakeFrom(Process& other);

    int pid_ = 0;
    int pidfd_ = -1;
    bool child_ = false;
    bool ended_ = false;
    int exitCode_ = 0;
};

std::vector<int> ListProcessIds();
std::optional<std::wstring> GetProcessImagePath(int pid);
std::wstring ImagePathFromProcFacts(const std::filesystem::path& executable, std::string_view cmdline);

}  // namespace platform
