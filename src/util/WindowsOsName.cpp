/*
 * Turns a WindowsVersionFacts record into a display name. GetWindowsOSName first consults the real
 * version when the reported one could be capped. Otherwise it dispatches on the reported major to
 * one helper per major, and each helper switches on the minor. An empty string means the facts
 * match no name, and any major other than 4, 5 or 6 gets the fixed text in the default branch.
 */
#include "util/WindowsOsName.h"

#include "util/StringUtils.h"

namespace CommonUtils {
namespace {

bool IsVersion(int major, int minor, int wantMajor, int wantMinor)
{
    return major == wantMajor && minor == wantMinor;
}

// The name from the real version, for systems that may cap the reported
// one; empty when the real version is not one of those named here.
std::wstring NameFromRealVersion(const WindowsVersionFacts& facts)
{
    // Any system not flagged as a workstation is named as a server.
    const bool server = !facts.workstation;
    const int sp = facts.realServicePack;
    if (IsVersion(facts.realMajor, facts.realMinor, 6, 2)) {
        return server ? StringUtils::FormatWide(L"Microsoft Windows Server 2012 SP%d", sp)
                      : StringUtils::FormatWide(L"Microsoft Windows 8 SP%d", sp);
    }
    if (IsVersion(facts.realMajor, facts.realMinor, 6, 3)) {
        return server ? StringUtils::FormatWide(L"Microsoft Windows Server 2012 R2 SP%d", sp)
                      : StringUtils::FormatWide(L"Microsoft Windows 8.1 SP%d", sp);
    }
    if (IsVersion(facts.realMajor, facts.realMinor, 10, 0)) {
        return server ? StringUtils::FormatWide(L"Microsoft Windows Server Technical Preview SP%d", sp)
                      : StringUtils::FormatWide(L"Microsoft Windows 10 SP%d", sp);
    }
    return {};
}

std::wstring NameOfVersion4(const WindowsVersionFacts& facts)
{
    switch (facts.minor) {
    case 0:
        // Minor 0 of major 4 is shared by NT 4.0 and Windows 95, so only the platform id tells
        // them apart. Any other platform id gives empty.
        if (facts.platformId == kVerPlatformWin32Nt) {
            return L"Microsoft Windows NT 4.0";
        }
        if (facts.platformId == kVerPlatformWin32Windows) {
            return L"Microsoft Windows 95";
        }
        return {};
    case 10:
        return L"Microsoft Windows 98";
    case 90:
        return L"Microsoft Windows Me";
    default:
        return {};
    }
}

std::wstring NameOfVersion5(const WindowsVersionFacts& facts)
{
    switch (facts.minor) {
    case 0:
        return L"Microsoft Windows 2000";
    case 1:
        return L"Microsoft Windows XP";
    case 2:
        // Version 5.2 is a workstation only for the x64 XP edition. A 5.2 workstation on another
        // architecture is named as Server 2003, with R2 chosen by any nonzero serverR2.
        if (facts.workstation && facts.processorArchitecture == kProcessorArchitectureAmd64) {
            return L"Microsoft Windows XP Professional x64 Edition";
        }
        return facts.serverR2 == 0 ? L"Microsoft Windows Server 2003" : L"Microsoft Windows Server 2003 R2";
    default:
        return {};
    }
}

std::wstring NameOfVersion6(const WindowsVersionFacts& facts)
{
    const bool ws = facts.workstation;
    switch (facts.minor) {
    case 0:
        return ws ? L"Microsoft Windows Vista" : L"Microsoft Windows Server 2008";
    case 1:
        return ws ? L"Microsoft Windows 7" : L"Microsoft Windows Server 2008 R2";
    case 2:
        return ws ? L"Microsoft Windows 8" : L"Microsoft Windows Server 2012";
    case 3:
        return ws ? L"Microsoft Windows 8.1" : L"Microsoft Windows Server 2012 R2";
    default:
        return {};
    }
}

}  // namespace

std::wstring GetWindowsOSName(const WindowsVersionFacts& facts)
{
    if (!facts.reported) {
        return {};
    }
    // Only a reported 6.2 or above can be capped. With a real 10.0, a reported 6.2 workstation
    // gives "Microsoft Windows 10 SP0" when realServicePack is 0. A reported 6.1 never looks at
    // the real version.
    const bool mayBeCapped = facts.major > 6 || (facts.major == 6 && facts.minor > 1);
    if (mayBeCapped && facts.realKnown) {
        std::wstring name = NameFromRealVersion(facts);
        // A real version outside 6.2, 6.3 and 10.0 falls through, so a reported 6.2 with a real
        // 6.4 on a workstation gives "Microsoft Windows 8".
        if (!name.empty()) {
            return name;
        }
    }
    // A reported 10.0 without a known real version reaches the default branch and gets the fixed
    // unknown text, not a Windows 10 name.
    switch (facts.major) {
    case 4:
        return NameOfVersion4(facts);
    case 5:
        return NameOfVersion5(facts);
    case 6:
        return NameOfVersion6(facts);
    default:
        return L"未知操作系统";
    }
}

}  // namespace CommonUtils
