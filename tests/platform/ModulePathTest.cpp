/*
 * Checks that ModuleFileName names the running program through the drive whose folder matches the
 * longest part of its path. That is Z: (mapped to the root) by default and D: once it maps the
 * program's own folder; with neither drive, the result is empty.
 */
#include "platform/ModulePath.h"
#include "support/ScopedWinePrefix.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(ModulePathTest, TheRunningProgramIsNamedThroughTheLongestDrive)
{
    ScopedWinePrefix prefix;
    const fs::path exe = fs::canonical("/proc/self/exe");

    std::wstring expected = L"Z:";
    for (const fs::path& part : exe.relative_path()) {
        expected += L"\\" + part.wstring();
    }
    EXPECT_EQ(platform::ModuleFileName(), expected);

    prefix.AddDrive(L'D', exe.parent_path());
    EXPECT_EQ(platform::ModuleFileName(), L"D:\\" + exe.filename().wstring());

    prefix.RemoveDrive(L'Z');
    prefix.RemoveDrive(L'D');
    EXPECT_EQ(platform::ModuleFileName(), L"");
}

}  // namespace
