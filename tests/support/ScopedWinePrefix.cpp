/*
 * Gives a test its own Wine prefix inside a TempDir and points WINEPREFIX at it until the object
 * is destroyed. Drive letters are symlinks under dosdevices with names like "d:". LinkOf derives
 * that name, AddDrive replaces the link and RemoveDrive deletes it. The destructor puts the
 * environment back, then removes only the links.
 */
#include "support/ScopedWinePrefix.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

// prefix_ can be built from temp_ because temp_ is declared first, so the temporary folder already
// exists here.
ScopedWinePrefix::ScopedWinePrefix() : prefix_(temp_.Path() / "prefix")
{
    if (const char* old = std::getenv("WINEPREFIX")) {
        previous_ = old;
    }
    fs::create_directories(prefix_ / "drive_c");
    fs::create_directories(prefix_ / "dosdevices");
    // The c: target is relative, so it resolves inside the prefix wherever the temporary folder
    // lies.
    fs::create_directory_symlink("../drive_c", prefix_ / "dosdevices" / "c:");
    fs::create_directory_symlink("/", prefix_ / "dosdevices" / "z:");
    setenv("WINEPREFIX", prefix_.c_str(), 1);
}

ScopedWinePrefix::~ScopedWinePrefix()
{
    if (previous_) {
        setenv("WINEPREFIX", previous_->c_str(), 1);
    } else {
        unsetenv("WINEPREFIX");
    }
    std::error_code ec;
    // Errors are ignored here. Only symlinks are removed, so TempDir's later remove_all never
    // reaches through a link such as z: -> /.
    for (const auto& entry : fs::directory_iterator(prefix_ / "dosdevices", ec)) {
        if (entry.is_symlink(ec)) {
            fs::remove(entry.path(), ec);
        }
    }
}

fs::path ScopedWinePrefix::LinkOf(wchar_t letter) const
{
    if (letter >= L'A' && letter <= L'Z') {
        // Upper case folds to lower: L'D' becomes L'd', and the link is dosdevices/d:.
        letter = static_cast<wchar_t>(letter - L'A' + L'a');
    }
    if (letter < L'a' || letter > L'z') {
        throw std::invalid_argument("drive letter out of range");
    }
    return prefix_ / "dosdevices" / std::string{static_cast<char>(letter), ':'};
}

void ScopedWinePrefix::AddDrive(wchar_t letter, const fs::path& folder)
{
    const fs::path link = LinkOf(letter);
    // Removing a link that does not exist does nothing, so AddDrive works whether or not the
    // letter was already mapped.
    fs::remove(link);
    fs::create_directory_symlink(folder, link);
}

void ScopedWinePrefix::RemoveDrive(wchar_t letter)
{
    fs::remove(LinkOf(letter));
}
