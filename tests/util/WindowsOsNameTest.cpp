/*
 * Checks that GetWindowsOSName maps WindowsVersionFacts to the expected display name, using a
 * table of cases. Two helpers build the facts: one for the version as reported, and one that adds
 * the real version behind it. The table covers named versions, unnamed minors that give an empty
 * string, majors outside 4 to 6 that give the fixed fallback name, and capped reports resolved
 * through the real version.
 */
#include "util/WindowsOsName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using CommonUtils::WindowsVersionFacts;

// Builds facts for a successful report of major.minor on a workstation by default, so the rest of
// the facts stay as WindowsVersionFacts default-constructs them.
WindowsVersionFacts Reported(int major, int minor, bool workstation = true)
{
    WindowsVersionFacts facts;
    facts.major = major;
    facts.minor = minor;
    facts.workstation = workstation;
    return facts;
}

// Setting realKnown lets the name follow the real version and carry an "SP<n>" suffix, as the
// table's capped 6.2 rows show.
WindowsVersionFacts WithReal(WindowsVersionFacts facts, int major, int minor, int servicePack)
{
    facts.realKnown = true;
    facts.realMajor = major;
    facts.realMinor = minor;
    facts.realServicePack = servicePack;
    return facts;
}

TEST(WindowsOsNameTest, NamesEachVersion)
{
    WindowsVersionFacts win95 = Reported(4, 0);
    win95.platformId = CommonUtils::kVerPlatformWin32Windows;
    WindowsVersionFacts win32s = Reported(4, 0);
    win32s.platformId = 0;
    WindowsVersionFacts xp64 = Reported(5, 2);
    xp64.processorArchitecture = CommonUtils::kProcessorArchitectureAmd64;
    WindowsVersionFacts server2003OnAmd64 = Reported(5, 2, false);
    server2003OnAmd64.processorArchitecture = CommonUtils::kProcessorArchitectureAmd64;
    WindowsVersionFacts server2003R2 = Reported(5, 2, false);
    server2003R2.serverR2 = 1;
    // A failed report gives an empty name even though 6.1 alone would name Windows 7.
    WindowsVersionFacts failed = Reported(6, 1);
    failed.reported = false;

    // Per the rows, a real 11.0 behind 6.2 falls back to the reported "Windows 8" name with no
    // suffix. A real 10.1 behind 10.0 gives the fallback name.
    const struct {
        WindowsVersionFacts facts;
        std::wstring name;
    } cases[] = {
        {Reported(4, 0), L"Microsoft Windows NT 4.0"},
        {win95, L"Microsoft Windows 95"},
        {win32s, L""},
        {Reported(4, 10), L"Microsoft Windows 98"},
        {Reported(4, 90), L"Microsoft Windows Me"},
        {Reported(4, 1), L""},
        {Reported(5, 0), L"Microsoft Windows 2000"},
        {Reported(5, 1), L"Microsoft Windows XP"},
        {xp64, L"Microsoft Windows XP Professional x64 Edition"},
        {Reported(5, 2), L"Microsoft Windows Server 2003"},
        {server2003OnAmd64, L"Microsoft Windows Server 2003"},
        {server2003R2, L"Microsoft Windows Server 2003 R2"},
        {Reported(5, 3), L""},
        {Reported(6, 0), L"Microsoft Windows Vista"},
        {Reported(6, 0, false), L"Microsoft Windows Server 2008"},
        {Reported(6, 1), L"Microsoft Windows 7"},
        {Reported(6, 1, false), L"Microsoft Windows Server 2008 R2"},
        {Reported(6, 2), L"Microsoft Windows 8"},
        {Reported(6, 2, false), L"Microsoft Windows Server 2012"},
        {Reported(6, 3), L"Microsoft Windows 8.1"},
        {Reported(6, 3, false), L"Microsoft Windows Server 2012 R2"},
        {Reported(6, 4), L""},
        {Reported(3, 51), L"未知操作系统"},
        {Reported(10, 0), L"未知操作系统"},
        {failed, L""},
        // A capped report with the real version behind it.
        {WithReal(Reported(6, 2), 10, 0, 0), L"Microsoft Windows 10 SP0"},
        {WithReal(Reported(6, 2, false), 10, 0, 0), L"Microsoft Windows Server Technical Preview SP0"},
        {WithReal(Reported(6, 2), 6, 3, 1), L"Microsoft Windows 8.1 SP1"},
        {WithReal(Reported(6, 2, false), 6, 3, 0), L"Microsoft Windows Server 2012 R2 SP0"},
        {WithReal(Reported(6, 2), 6, 2, 2), L"Microsoft Windows 8 SP2"},
        {WithReal(Reported(6, 2, false), 6, 2, 0), L"Microsoft Windows Server 2012 SP0"},
        {WithReal(Reported(6, 2), 11, 0, 0), L"Microsoft Windows 8"},
        {WithReal(Reported(10, 0), 10, 1, 0), L"未知操作系统"},
        // Below 6.2 the reported version is trusted.
        {WithReal(Reported(6, 1), 10, 0, 0), L"Microsoft Windows 7"},
    };
    // The message prints the reported and real versions so that a failing row can be found in the
    // table.
    for (const auto& c : cases) {
        EXPECT_EQ(CommonUtils::GetWindowsOSName(c.facts), c.name)
            << c.facts.major << "." << c.facts.minor << " real " << c.facts.realMajor << "." << c.facts.realMinor;
    }
}

}  // namespace
