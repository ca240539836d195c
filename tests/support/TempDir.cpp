/*
 * Creates a uniquely named folder with mkdtemp and deletes its whole tree on destruction, ignoring
 * errors.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

TempDir::TempDir()
{
    // mkdtemp replaces the six X characters in place, so pattern becomes the created path.
    std::string pattern = (std::filesystem::temp_directory_path() / "nvtest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
        // Owner permissions are added first so remove_all can enter and delete entries that a test
        // made read-only.
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}
