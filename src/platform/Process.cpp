/*
 * Turns a Windows-style launch request into a LaunchPlan, spawns it with posix_spawn and keeps a
 * pidfd as the process handle. PlanLaunch picks the file and arguments and routes files starting
 * with "MZ" through wine; Start runs the plan and opens the pidfd at once, killing the child if
 * that fails. Wait polls the pidfd for readability and then reaps children with waitid on it;
 * Close hands an unfinished child to a detached thread so it is reaped. The /proc readers list
 * process ids and map an executable, or Wine's first argument, to a Windows path.
 */
#include "platform/Process.h"

#include "platform/CommandLine.h"
#include "platform/LastError.h"
#include "platform/Utf.h"
#include "platform/WinePrefix.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <system_error>
#include <thread>

// The current process environment, copied entry by entry into the child's environment.
extern char** environ;

namespace platform {
namespace {

// Cap on bytes read from /proc/<pid>/cmdline; only the first argument is used, so its terminating
// zero must fall within it.
constexpr std::size_t kMaxCmdlineBytes = 128 * 1024;
constexpr const char* kWineProgram = "wine";

// pidfd_open with flags 0: a descriptor that refers to this exact process, or -1 with errno set.
int PidfdOpen(int pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Signal 0 sends nothing but still checks that the process exists and may be signalled.
int PidfdSendSignal(int pidfd, int signal)
{
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

// Stores the code as last error and returns it, so callers can write return Fail(x).
int Fail(int code)
{
    SetLastError(code);
    return code;
}

// 0 and whether the file starts with "MZ", or the errno of opening or
// reading it.
int StartsWithMz(const std::filesystem::path& file, bool& mz)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    std::array<char, 2> head{};
    std::size_t got = 0;
    int error = 0;
    // Reads until two bytes arrive or end of file, retrying on EINTR; a file shorter than two
    // bytes is not MZ and is no error.
    while (got < head.size()) {
        const ssize_t n = read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    mz = got == head.size() && head[0] == 'M' && head[1] == 'Z';
    return error;
}

bool ToUtf8Argument(std::wstring_view argument, std::string& out)
{
    // An embedded zero would silently cut the argument once it is passed to exec as a C string.
    if (argument.find(L'\0') != std::wstring_view::npos) {
        return false;
    }
    out = WideToUtf8(argument);
    return true;
}

std::vector<std::string> ChildEnvironment(const std::string& winePrefix)
{
    std::vector<std::string> env;
    const std::string_view key = "WINEPREFIX=";
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // When a prefix is set, every inherited WINEPREFIX entry is dropped and one is appended,
        // so the child sees exactly one; an empty prefix leaves the environment unchanged.
        if (!winePrefix.empty() && text.substr(0, key.size()) == key) {
            continue;
        }
        env.emplace_back(text);
    }
    if (!winePrefix.empty()) {
        env.push_back(std::string(key) + winePrefix);
    }
    return env;
}

// The pointers point into the strings' buffers, so texts must stay alive and unchanged while they
// are used; the trailing nullptr ends the array as exec requires.
std::vector<char*> PointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

void GiveRunBit(const std::string& file)
{
    struct stat info {};
    // Acts only on a regular file without the owner execute bit; the result of chmod is not
    // checked.
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IXUSR) != 0) {
        return;
    }
    // 07777 keeps all existing permission bits, including setuid, setgid and sticky, and adds only
    // S_IXUSR.
    chmod(file.c_str(), (info.st_mode & 07777) | S_IXUSR);
}

// Attributes that give the child default signal handling and an empty mask.
class SpawnSettings {
public:
    SpawnSettings()
    {
        posix_spawnattr_init(&attr_);
        posix_spawn_file_actions_init(&actions_);
        sigset_t all;
        sigfillset(&all);
        // SIGKILL and SIGSTOP are left out of the set; their handling cannot be changed anyway.
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr_, &all);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        // Closes every descriptor from 3 upward in the child, including ones without
        // close-on-exec, so only 0 to 2 are inherited.
        posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    }
    ~SpawnSettings()
    {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawnattr_t* Attr() const { return &attr_; }
    const posix_spawn_file_actions_t* Actions() const { return &actions_; }

private:
    posix_spawnattr_t attr_{};
    posix_spawn_file_actions_t actions_{};
};

int ExitCodeOf(const siginfo_t& info)
{
    if (info.si_code == CLD_EXITED) {
        return info.si_status;
    }
    // A child killed by a signal reports 128 plus its number: SIGKILL, 9, gives 137.
    return 128 + info.si_status;
}

// Reaps a child nobody waits for any more, on a thread of its own, so that
// it does not stay a zombie. The thread owns the descriptor.
void ReapInBackground(int pidfd)
{
    // When no thread can be started, the descriptor is closed without waiting.
    try {
        std::thread([pidfd] {
            siginfo_t info{};
            while (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED) != 0 &&
                   errno == EINTR) {
            }
            close(pidfd);
        }).detach();
    } catch (const std::system_error&) {
        close(pidfd);
    }
}

bool IsAllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ParsePid(std::string_view text, int& pid)
{
    // Ten digits at most keep value within long long; "self" and "." fail the digit test.
    if (!IsAllDigits(text) || text.size() > 10) {
        return false;
    }
    long long value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
    }
    // Rejects 0 and numbers beyond int: "4294967296" has ten digits but exceeds INT_MAX.
    if (value <= 0 || value > INT_MAX) {
        return false;
    }
    pid = static_cast<int>(value);
    return true;
}

bool IsWineLoader(const std::filesystem::path& executable)
{
    const std::string name = executable.filename().string();
    // Only the file name is compared, so a loader from any directory matches.
    return name == "wine" || name == "wine64" || name == "wine-preloader" || name == "wine64-preloader";
}

bool IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool LooksLikeWindowsPath(std::wstring_view path)
{
    // Accepts "C:\x" and "c:/x"; a bare "C:" is too short.
    return path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

// Reads at most `limit` bytes of a /proc file; false when it cannot be read.
bool ReadProcFile(const std::string& path, std::size_t limit, std::string& out)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno);
        return false;
    }
    out.assign(limit, '\0');
    std::size_t got = 0;
    bool ok = true;
    // Loops because a /proc read may return fewer bytes than asked; on a read error out keeps the
    // bytes read so far.
    while (got < limit) {
        const ssize_t n = read(fd, out.data() + got, limit - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            SetLastError(errno);
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    out.resize(got);
    return ok;
}

}  // namespace

int PlanLaunch(std::wstring_view applicationPath, std::wstring_view commandLine, LaunchPlan& plan)
{
    const std::vector<std::wstring> args = SplitCommandLine(commandLine);
    // The application path wins; otherwise the first split argument names the program.
    const std::wstring_view program = !applicationPath.empty() ? applicationPath
                                      : !args.empty()           ? std::wstring_view(args.front())
                                                                : std::wstring_view();
    if (program.empty()) {
        return Fail(error::kInvalidParameter);
    }
    const std::optional<std::filesystem::path> native = ToNativePath(program);
    if (!native) {
        return Fail(error::kFileNotFound);
    }
    bool mz = false;
    if (const int error = StartsWithMz(*native, mz); error != 0) {
        return Fail(error);
    }

    // The plan is built in a local and moved out only on success, so plan stays untouched on every
    // failure.
    LaunchPlan result;
    std::string utf8;
    if (mz) {
        result.file = kWineProgram;
        // For a Windows program the first argument is replaced by wine and the native path; the
        // loop below appends only the arguments after it.
        result.argv = {kWineProgram, native->string()};
        // A non-empty winePrefix also makes Start skip the run-bit change and set WINEPREFIX for
        // the child.
        result.winePrefix = WinePrefixDir().string();
    } else {
        result.file = native->string();
        // For a direct run argv[0] is the first split argument, even when an application path was
        // given.
        if (!ToUtf8Argument(args.empty() ? program : std::wstring_view(args.front()), utf8)) {
            return Fail(error::kInvalidParameter);
        }
        result.argv.push_back(utf8);
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (!ToUtf8Argument(args[i], utf8)) {
            return Fail(error::kInvalidParameter);
        }
        result.argv.push_back(utf8);
    }
    plan = std::move(result);
    return 0;
}

Process::~Process()
{
    Close();
}

Process::Process(Process&& other) noexcept
{
    TakeFrom(other);
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        Close();
        TakeFrom(other);
    }
    return *this;
}

// Copies every field and resets other to the empty state, so its destructor closes nothing.
void Process::TakeFrom(Process& other)
{
    pid_ = other.pid_;
    pidfd_ = other.pidfd_;
    child_ = other.child_;
    ended_ = other.ended_;
    exitCode_ = other.exitCode_;
    other.pid_ = 0;
    other.pidfd_ = -1;
    other.child_ = false;
    other.ended_ = false;
    other.exitCode_ = 0;
}

int Process::Start(const LaunchPlan& plan, Process& started)
{
    if (plan.file.empty() || plan.argv.empty()) {
        return Fail(error::kInvalidParameter);
    }
    // A file without '/' is searched in PATH by posix_spawnp; GiveRunBit runs only for a direct
    // path that is not a wine plan.
    const bool searchPath = plan.file.find('/') == std::string::npos;
    if (!searchPath && plan.winePrefix.empty()) {
        GiveRunBit(plan.file);
    }
    // Copies argv because PointersTo needs writable strings; argv and env must outlive the spawn
    // call.
    std::vector<std::string> argv = plan.argv;
    std::vector<std::string> env = ChildEnvironment(plan.winePrefix);
    std::vector<char*> argvPointers = PointersTo(argv);
    std::vector<char*> envPointers = PointersTo(env);
    const SpawnSettings settings;

    pid_t pid = 0;
    const int error = searchPath ? posix_spawnp(&pid, plan.file.c_str(), settings.Actions(), settings.Attr(),
                                                argvPointers.data(), envPointers.data())
                                 : posix_spawn(&pid, plan.file.c_str(), settings.Actions(), settings.Attr(),
                                               argvPointers.data(), envPointers.data());
    if (error != 0) {
        return Fail(error);
    }
    // Opening the pidfd right after spawning ties the handle to this child before its pid can be
    // reused.
    const int pidfd = PidfdOpen(pid);
    if (pidfd < 0) {
        // errno is saved first because kill and waitpid may overwrite it.
        const int openError = errno;
        // Without a pidfd the child is killed and reaped, so it is neither left running without a
        // handle nor left a zombie.
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return Fail(openError);
    }
    // Move-assigns into started, which closes any handle it held before.
    started = Process(pid, pidfd, true);
    return 0;
}

int Process::Start(std::wstring_view applicationPath, std::wstring_view commandLine, Process& started)
{
    LaunchPlan plan;
    if (const int error = PlanLaunch(applicationPath, commandLine, plan); error != 0) {
        return error;
    }
    return Start(plan, started);
}

Process Process::Open(int pid, Access access)
{
    if (pid <= 0) {
        SetLastError(error::kInvalidParameter);
        return Process();
    }
    const int pidfd = PidfdOpen(pid);
    if (pidfd < 0) {
        SetLastError(errno);
        return Process();
    }
    // Signal 0 fails with the errno of a missing permission, and the pidfd is closed again.
    if (access == Access::kTerminate && PidfdSendSignal(pidfd, 0) != 0) {
        SetLastError(errno);
        close(pidfd);
        return Process();
    }
    // child_ is false, so Wait never reaps this process and ExitCode reports nothing for it.
    return Process(pid, pidfd, false);
}

Process::WaitResult Process::Wait(uint32_t timeoutMs)
{
    if (pidfd_ < 0) {
        SetLastError(error::kInvalidHandle);
        return WaitResult::kFailed;
    }
    if (ended_) {
        return WaitResult::kExited;
    }
    using Clock = std::chrono::steady_clock;
    const bool infinite = timeoutMs == kInfiniteWait;
    // The deadline is fixed once, so retries after EINTR or early wakeups shorten each later
    // slice.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int slice = -1;
        if (!infinite) {
            // The remaining time is rounded up and clamped: with a timeout of 0 the slice is 0,
            // poll returns at once and kTimedOut follows; a remaining time above INT_MAX ms waits
            // INT_MAX and loops again.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            slice = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
        }
        pollfd entry{pidfd_, POLLIN, 0};
        const int ready = poll(&entry, 1, slice);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            SetLastError(errno);
            return WaitResult::kFailed;
        }
        // A pidfd becomes readable when the process has ended.
        if (ready > 0) {
            break;
        }
        if (!infinite && Clock::now() >= deadline) {
            return WaitResult::kTimedOut;
        }
    }
    if (child_) {
        siginfo_t info{};
        int rc = 0;
        // waitid on the pidfd collects the exit status and frees the zombie; the pidfd itself
        // stays open until Close.
        while ((rc = waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_), &info, WEXITED)) != 0 &&
               errno == EINTR) {
        }
        if (rc != 0) {
            SetLastError(errno);
            return WaitResult::kFailed;
        }
        exitCode_ = ExitCodeOf(info);
    }
    // For an opened process ended_ is set with no exit code, and later calls return kExited
    // without polling.
    ended_ = true;
    return WaitResult::kExited;
}

bool Process::ExitCode(int& code) const
{
    if (!child_ || !ended_) {
        return false;
    }
    code = exitCode_;
    return true;
}

bool Process::Terminate()
{
    if (pidfd_ < 0) {
        SetLastError(error::kInvalidHandle);
        return false;
    }
    // Signals through the pidfd, so a later process reusing the number is never hit; the process
    // may still be running on return, and Wait observes its end.
    if (PidfdSendSignal(pidfd_, SIGKILL) != 0) {
        SetLastError(errno);
        return false;
    }
    return true;
}

void Process::Close()
{
    if (pidfd_ < 0) {
        return;
    }
    if (child_ && !ended_) {
        siginfo_t info{};
        // With WNOHANG, a child still running leaves si_pid 0, since info was zeroed; a child that
        // had exited is reaped by this call.
        const int rc = waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_), &info, WEXITED | WNOHANG);
        if (rc != 0 || info.si_pid == 0) {
            // The background thread now owns the descriptor, so pidfd_ is cleared without closing
            // it here.
            ReapInBackground(pidfd_);
            pidfd_ = -1;
            return;
        }
    }
    close(pidfd_);
    pidfd_ = -1;
}

std::vector<int> ListProcessIds()
{
    std::vector<int> ids;
    DIR* dir = opendir("/proc");
    if (dir == nullptr) {
        SetLastError(errno);
        return ids;
    }
    // Non-numeric entries such as "self" are skipped; the ids are sorted because readdir gives no
    // defined order.
    while (const dirent* entry = readdir(dir)) {
        int pid = 0;
        if (ParsePid(entry->d_name, pid)) {
            ids.push_back(pid);
        }
    }
    closedir(dir);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<std::wstring> GetProcessImagePath(int pid)
{
    if (pid <= 0) {
        SetLastError(error::kInvalidParameter);
        return std::nullopt;
    }
    const std::string base = "/proc/" + std::to_string(pid);
    std::error_code error;
    // The exe link cannot be read for processes of other users, zombies or kernel threads, which
    // gives nullopt with the error code.
    const std::filesystem::path executable = std::filesystem::read_symlink(base + "/exe", error);
    if (error) {
        SetLastError(error.value());
        return std::nullopt;
    }
    std::string cmdline;
    // The command line is read only for Wine's loaders; a failed read clears it so the executable
    // path is used instead.
    if (IsWineLoader(executable) && !ReadProcFile(base + "/cmdline", kMaxCmdlineBytes, cmdline)) {
        cmdline.clear();
    }
    std::wstring path = ImagePathFromProcFacts(executable, cmdline);
    if (path.empty()) {
        return std::nullopt;
    }
    return path;
}

std::wstring ImagePathFromProcFacts(const std::filesystem::path& executable, std::string_view cmdline)
{
    if (IsWineLoader(executable)) {
        // Arguments in cmdline are zero-separated: "C:\app\x.exe\0-q\0" gives C:\app\x.exe as the
        // first one; text without any zero falls back to the executable.
        const std::size_t end = cmdline.find('\0');
        if (end != std::string_view::npos) {
            const std::wstring first = Utf8ToWide(cmdline.substr(0, end));
            if (LooksLikeWindowsPath(first)) {
                return first;
            }
        }
    }
    return ToWindowsPath(executable);
}

}  // namespace platform
