/*
 * Maps drive-letter paths onto a prefix directory and back. WinePrefixDir takes the prefix from
 * WINEPREFIX or the home directory, and on first use creates drive_c and a dosdevices folder
 * holding c: and z: links. ToNativePath resolves '.' and '..' lexically and matches each component
 * against existing entries, ignoring ASCII case. ToWindowsPath canonicalises a native path and
 * picks the drive whose link target is the deepest leading part of it.
 */
#include "platform/WinePrefix.h"

#include "platform/LastError.h"
#include "platform/Utf.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Serialises the check and the creation in EnsureLayout among the threads of this process.
std::mutex layoutMutex;

fs::path HomeDir()
{
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset and falls back to the password database, and then to "/".
    if (home != nullptr && *home != '\0') {
        return home;
    }
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return "/";
}

void EnsureLayout(const fs::path& prefix)
{
    std::error_code ec;
    const fs::path dosdevices = prefix / "dosdevices";
    std::lock_guard<std::mutex> guard(layoutMutex);
    // An existing dosdevices folder means the layout is done. Errors in the steps below are
    // ignored, so a partly created layout is left as it is.
    if (fs::is_directory(dosdevices, ec)) {
        return;
    }
    fs::create_directories(prefix / "drive_c", ec);
    fs::create_directories(dosdevices, ec);
    // The c: link is relative, so it still points at drive_c when the whole prefix directory is
    // moved.
    fs::create_directory_symlink("../drive_c", dosdevices / "c:", ec);
    fs::create_directory_symlink("/", dosdevices / "z:", ec);
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

bool IsForbiddenInName(wchar_t c)
{
    return c < 0x20 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' ||
           c == L'*';
}

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// Splits the part after "X:" into normalised components; nullopt for a
// name Windows refuses.
std::optional<std::vector<std::wstring>> SplitComponents(std::wstring_view rest)
{
    std::vector<std::wstring> parts;
    size_t pos = 0;
    // The "<=" lets the part after the last separator be read. With an empty rest the loop runs
    // once on an empty part and returns no components.
    while (pos <= rest.size()) {
        size_t end = pos;
        while (end < rest.size() && !IsSeparator(rest[end])) {
            ++end;
        }
        const std::wstring_view part = rest.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == L".") {
            continue;
        }
        // A ".." at the top stays at the drive root, so "..\a" gives just [a].
        if (part == L"..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        for (wchar_t c : part) {
            if (IsForbiddenInName(c)) {
                return std::nullopt;
            }
        }
        parts.emplace_back(part);
    }
    return parts;
}

// The name of `wanted` as it exists in `folder`: itself when it exists,
// else the first entry equal to it ignoring ASCII case; nullopt when none.
std::optional<std::string> ExistingName(const fs::path& folder, const std::string& wanted)
{
    struct stat info {};
    // lstat is used, so a dangling symlink with the exact name still counts as existing.
    if (lstat((folder / wanted).c_str(), &info) == 0) {
        return wanted;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> match;
    // When several entries differ only in case, the first one in directory order wins.
    while (const dirent* entry = readdir(dir)) {
        if (EqualsIgnoringAsciiCase(entry->d_name, wanted)) {
            match = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return match;
}

bool IsDriveLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

wchar_t LowerLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

std::optional<fs::path> MapDrivePath(std::wstring_view windowsPath)
{
    // A third character must be a separator, so "C:foo" is refused while "C:" alone maps to the
    // drive root.
    if (windowsPath.size() > 2 && !IsSeparator(windowsPath[2])) {
        return std::nullopt;
    }
    auto parts = SplitComponents(windowsPath.size() > 2 ? windowsPath.substr(3) : std::wstring_view());
    if (!parts) {
        return std::nullopt;
    }
    // The letter is lowercased to match the dosdevices link names, so "C:" and "c:" map to the
    // same place.
    const std::wstring driveName{LowerLetter(windowsPath[0]), L':'};
    fs::path native = WinePrefixDir() / "dosdevices" / WideToUtf8(driveName);
    bool parentExists = true;
    for (const std::wstring& part : *parts) {
        const std::string name = WideToUtf8(part);
        // Once a component is missing, later components are not looked up and keep their given
        // case. A path to a file not yet created therefore still maps.
        std::optional<std::string> existing = parentExists ? ExistingName(native, name) : std::nullopt;
        parentExists = existing.has_value();
        native /= existing.value_or(name);
    }
    return native;
}

// Whether `prefix` is a leading part of `path`, component by component.
bool StartsWith(const fs::path& path, const fs::path& prefix, fs::path& rest)
{
    auto pathIt = path.begin();
    for (const fs::path& part : prefix) {
        if (part.empty()) {
            continue;
        }
        while (pathIt != path.end() && pathIt->empty()) {
            ++pathIt;
        }
        if (pathIt == path.end() || *pathIt != part) {
            return false;
        }
        ++pathIt;
    }
    rest.clear();
    for (; pathIt != path.end(); ++pathIt) {
        if (!pathIt->empty()) {
            rest /= *pathIt;
        }
    }
    return true;
}

size_t Depth(const fs::path& path)
{
    size_t depth = 0;
    for (const fs::path& part : path) {
        if (!part.empty()) {
            ++depth;
        }
    }
    return depth;
}

}  // namespace

fs::path WinePrefixDir()
{
    const char* configured = std::getenv("WINEPREFIX");
    std::error_code ec;
    fs::path prefix = (configured != nullptr && *configured != '\0') ? fs::path(configured)
                                                                      : HomeDir() / ".wine";
    prefix = fs::absolute(prefix, ec).lexically_normal();
    if (!prefix.empty() && prefix.filename().empty()) {
        // Drops the empty filename left by a trailing slash, so "/x/" becomes "/x".
        prefix = prefix.parent_path();
    }
    EnsureLayout(prefix);
    return prefix;
}

std::vector<DriveLink> DriveLinks()
{
    const fs::path dosdevices = WinePrefixDir() / "dosdevices";
    std::vector<DriveLink> links;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const fs::path link = dosdevices / std::string{letter, ':'};
        struct stat info {};
        if (lstat(link.c_str(), &info) == 0) {
            links.push_back({static_cast<wchar_t>(L'A' + (letter - 'a')), link});
        }
    }
    return links;
}

std::optional<fs::path> ToNativePath(std::wstring_view windowsPath)
{
    std::optional<fs::path> result;
    if (windowsPath.find(L'\0') != std::wstring_view::npos) {
        result = std::nullopt;
    } else if (!windowsPath.empty() && windowsPath[0] == L'/') {
        result = fs::path(WideToUtf8(windowsPath));
    } else if (windowsPath.size() >= 2 && IsDriveLetter(windowsPath[0]) && windowsPath[1] == L':') {
        result = MapDrivePath(windowsPath);
    }
    if (!result) {
        SetLastError(error::kPathNotFound);
    }
    return result;
}

std::wstring ToWindowsPath(const fs::path& native)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(native, ec);
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    // weakly_canonical fails when the path cannot be resolved. In that case only the lexical form
    // is used, and symlinks in it stay unresolved.
    if (ec) {
        resolved = absolute.lexically_normal();
    }
    std::optional<wchar_t> bestLetter;
    fs::path bestRest;
    size_t bestDepth = 0;
    for (const DriveLink& drive : DriveLinks()) {
        std::error_code targetEc;
        // A link whose target cannot be canonicalised, such as a dangling one, is skipped.
        const fs::path target = fs::canonical(drive.link, targetEc);
        fs::path rest;
        if (targetEc || !StartsWith(resolved, target, rest)) {
            continue;
        }
        const size_t depth = Depth(target);
        // The deepest target wins: with z: at / and c: at drive_c, a file under drive_c maps to
        // C:, not Z:. At equal depth the earlier letter is kept.
        if (!bestLetter || depth > bestDepth) {
            bestLetter = drive.letter;
            bestRest = rest;
            bestDepth = depth;
        }
    }
    if (!bestLetter) {
        SetLastError(error::kPathNotFound);
        return std::wstring();
    }
    std::wstring windowsPath{*bestLetter, L':', L'\\'};
    bool first = true;
    for (const fs::path& part : bestRest) {
        if (!first) {
            windowsPath += L'\\';
        }
        // Each native component is decoded as UTF-8, and bytes that are not valid UTF-8 become
        // U+FFFD.
        windowsPath += Utf8ToWide(part.native());
        first = false;
    }
    return windowsPath;
}

}  // namespace platform
