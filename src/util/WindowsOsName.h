#pragma once
// WindowsOsName: the name a Windows system goes by, from its version facts.
//
// Contract
// - GetWindowsOSName(facts) names the system from the facts the Windows
//   version calls report, and nothing else:
//   * no reported version (GetVersionExW failed): empty;
//   * a reported version of 6.2 or higher (which Windows may cap) with a
//     real version known: 6.2, 6.3 and 10.0 give "Microsoft Windows 8 SP%d",
//     "... 8.1 SP%d", "... 10 SP%d" on a workstation and "Microsoft Windows
//     Server 2012 SP%d", "... Server 2012 R2 SP%d", "... Server Technical
//     Preview SP%d" otherwise, with the real service-pack number; any other
//     real version falls through to the reported one;
//   * by the reported version: 4.0 NT "Microsoft Windows NT 4.0", 4.0 on
//     the Windows 9x platform "Microsoft Windows 95", 4.10 "... 98", 4.90
//     "... Me", 5.0 "... 2000", 5.1 "... XP", 5.2 "... XP Professional x64
//     Edition" on an AMD64 workstation, else "... Server 2003" or, with
//     SM_SERVERR2 set, "... Server 2003 R2"; 6.0 to 6.3 "... Vista" /
//     "... 7" / "... 8" / "... 8.1" on a workstation and "... Server 2008"
//     / "... Server 2008 R2" / "... Server 2012" / "... Server 2012 R2"
//     otherwise; any other minor of 4, 5 or 6 (or 4.0 on another platform)
//     empty; any other major "未知操作系统".
// - A pure function; any thread.

#include <string>

namespace CommonUtils {

constexpr int kVerPlatformWin32Windows = 1;
constexpr int kVerPlatformWin32Nt = 2;
constexpr int kProcessorArchitectureAmd64 = 9;

struct WindowsVersionFacts {
    bool reported = true;           // GetVersionExW succeeded
    int major = 0;                  // reported by GetVersionExW
    int minor = 0;
    int platformId = kVerPlatformWin32Nt;
    bool workstation = true;        // product type VER_NT_WORKSTATION
    int processorArchitecture = 0;  // GetSystemInfo
    int serverR2 = 0;               // GetSystemMetrics(SM_SERVERR2)
    bool realKnown = false;         // RtlGetVersion succeeded
    int realMajor = 0;
    int realMinor = 0;
    int realServicePack = 0;
};

std::wstring GetWindowsOSName(const WindowsVersionFacts& facts);

}  // namespace CommonUtils
