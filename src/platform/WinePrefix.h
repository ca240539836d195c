#pragma once
// Windows paths on the Wine prefix: where drive letters live and how a
// Windows path becomes a native one and back.
//
// Contract
// - WinePrefixDir() is $WINEPREFIX when set and not empty (made absolute),
//   else $HOME/.wine (the password database's home when HOME is unset). It
//   is read on every call, so a test may point it elsewhere. When the
//   prefix has no dosdevices/ folder, the minimal layout Wine itself makes
//   is created first: drive_c/, dosdevices/c: -> ../drive_c and
//   dosdevices/z: -> /. Failure to create it is not reported here; the
//   paths that need it then fail with their own error.
// - DriveLinks() lists the entries "a:" to "z:" of <prefix>/dosdevices/ in
//   letter order, letters in upper case, whatever they point at (a link
//   may dangle; Drives.h says which drives exist).
// - ToNativePath() maps a Windows path "X:\a\b" (or with slashes, or "X:"
//   alone for the drive root) to <prefix>/dosdevices/x:/a/b:
//   * the letter is taken in either case; empty components and "." are
//     dropped; ".." removes the previous component but never climbs above
//     the drive root, as Windows normalises a full path;
//   * a component that does not exist with the given case is looked up in
//     its folder ignoring ASCII case, as Wine does; the first match wins,
//     and when none exists the component is used as given;
//   * an absolute native path (first character "/") is returned unchanged;
//   * nullopt for everything else: relative and drive-relative ("X:a")
//     paths, UNC and device paths ("\\server\share", "\\?\"), and names
//     that Windows refuses (a control character or one of < > : " | ? *
//     in a component, or an embedded zero).
//   The result need not exist. A nullopt result stores kPathNotFound in
//   the last error.
// - ToWindowsPath() maps a native path back: it is made absolute and its
//   symbolic links are resolved as far as it exists, then the drive whose
//   resolved target is the longest leading part of it names it ("Z:\" for
//   "/" through Wine's z: drive; ties go to the earlier letter). The result
//   is "X:\" for a drive root, else "X:\a\b" without a trailing backslash.
//   Empty when no drive holds the path (a prefix without z:), with
//   kPathNotFound in the last error.
// - Any thread. File names are UTF-8 on disk; invalid UTF-8 in a native
//   name reads back as U+FFFD.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DriveLink {
    wchar_t letter;               // 'A' to 'Z'
    std::filesystem::path link;   // <prefix>/dosdevices/x:
};

std::filesystem::path WinePrefixDir();
std::vector<DriveLink> DriveLinks();
std::optional<std::filesystem::path> ToNativePath(std::wstring_view windowsPath);
std::wstring ToWindowsPath(const std::filesystem::path& native);

}  // namespace platform
