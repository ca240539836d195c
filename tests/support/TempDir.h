#pragma once
// TempDir: a fresh folder under the system's temporary folder for one test,
// removed with everything in it when the object goes.
//
// Contract
// - The folder exists from construction to destruction; its name is unique
//   in the process and across processes.
// - Removal ignores errors (a test that left a file read-only still passes).
// - One thread; not copyable.

#include <filesystem>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};
