#pragma once
// ScopedWinePrefix: a fresh Wine prefix for one test.
//
// Contract
// - The constructor makes a prefix in a new temporary folder with the layout
//   Wine makes: drive_c/, dosdevices/c: -> ../drive_c, dosdevices/z: -> /,
//   and points WINEPREFIX at it. The destructor restores the previous value
//   of WINEPREFIX (or unsets it), removes the drive links first (so nothing
//   behind a link is touched) and then the folder.
// - AddDrive(letter, folder) makes the drive letter point at folder ("D: is
//   this folder"), replacing an existing link of that letter; RemoveDrive
//   takes a letter away. Letters in either case.
// - It changes the process environment: create and destroy it while no other
//   thread reads the environment (at the start and end of a test). Objects
//   must not overlap in time.

#include "support/TempDir.h"

#include <filesystem>
#include <optional>
#include <string>

class ScopedWinePrefix {
public:
    ScopedWinePrefix();
    ~ScopedWinePrefix();
    ScopedWinePrefix(const ScopedWinePrefix&) = delete;
    ScopedWinePrefix& operator=(const ScopedWinePrefix&) = delete;

    const std::filesystem::path& Dir() const { return prefix_; }
    std::filesystem::path DriveC() const { return prefix_ / "drive_c"; }

    void AddDrive(wchar_t letter, const std::filesystem::path& folder);
    void RemoveDrive(wchar_t letter);

private:
    std::filesystem::path LinkOf(wchar_t letter) const;

    TempDir temp_;
    std::filesystem::path prefix_;
    std::optional<std::string> previous_;
};
