/*
 * Scans /proc/self/fd for a link to the canonical form of the path and reads that descriptor's
 * flags from fdinfo.
 */
#include "support/OpenDescriptors.h"

#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

std::optional<long> DescriptorFlagsOf(const fs::path& path)
{
    std::error_code ec;
    const fs::path wanted = fs::weakly_canonical(path, ec);
    // Errors go to ec instead of throwing, so an unreadable directory just yields nullopt.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkEc;
        if (fs::read_symlink(entry.path(), linkEc) != wanted) {
            continue;
        }
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        std::string value;
        while (info >> key >> value) {
            if (key == "flags:") {
                // fdinfo prints the flags in octal, hence base 8.
                return std::stol(value, nullptr, 8);
            }
        }
    }
    return std::nullopt;
}
