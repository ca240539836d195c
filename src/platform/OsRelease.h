#pragma once
// OsRelease: the name of the running Linux distribution, from os-release.
//
// Contract
// - OsPrettyName() reads /etc/os-release, or /usr/lib/os-release when the
//   first cannot be read, and returns its PRETTY_NAME; "Linux" when the file
//   has none (the documented default); empty when neither file can be read.
// - OsPrettyNameFromFile(file) does the same for one file.
// - FindOsReleaseValue(text, key) decodes one key of os-release text: lines
//   "KEY=value", the last assignment of the key wins; '#' lines and blank
//   lines are skipped. The value is read as the shell reads one word:
//   double quotes (where a backslash keeps a following '"', '\', '$' or
//   '`' and is itself kept before anything else), single quotes (nothing
//   special inside), and unquoted text (a backslash keeps the next
//   character). A line with an unterminated quote, or with text after the
//   word, is not an assignment. nullopt when the key has no assignment.
//   The text is outside input: every read is bounded by its length; files
//   are read up to 64 KiB.
// - Pure functions apart from reading the files; any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::wstring OsPrettyName();
std::wstring OsPrettyNameFromFile(const std::filesystem::path& file);
std::optional<std::string> FindOsReleaseValue(std::string_view text, std::string_view key);

}  // namespace platform
