#pragma once
// IniReader: reads values from INI (profile) text the way the Windows
// profile function GetPrivateProfileStringW does.
//
// Contract
// - An IniReader holds one text and is immutable; each lookup scans the
//   text (memory stays that of the text, whatever its shape). Const calls
//   may run concurrently from any thread.
// - Text sources: the constructor takes text already decoded (one leading
//   U+FEFF byte-order mark is skipped). FromBytes() decodes the bytes of a
//   file: UTF-16LE when they start with FF FE, UTF-16BE with FE FF, else
//   UTF-8 (EF BB BF skipped; an ill-formed sequence reads as U+FFFD).
//   FromFile() reads a file named by a Windows path ("C:\x\a.ini", through
//   the Wine prefix) or an absolute native path; nullopt when the path is
//   neither, or the file is missing, unreadable or larger than kMaxFileBytes.
// - Syntax, line by line (lines end with LF or CR LF; blanks are space, tab,
//   CR, VT and FF and are trimmed from both ends of every line and name):
//   * "[name]" starts a section; the name runs to the last "]" of the line
//     (to the line's end when there is none). Lines before the first
//     section belong to a section with an empty name.
//   * a line starting with ";" is a comment; a line without "=" is ignored;
//   * "key=value" splits at the first "="; key and value are trimmed.
// - GetString(section, key, default, bufferSize):
//   * section and key are trimmed and compared without regard to case
//     (Unicode simple case mapping); the first section of that name is the
//     only one searched, and its first entry of that key wins;
//   * the value ends at its first zero character; then one pair of matching
//     quotes (" or ') around it is removed;
//   * when the section or key is missing, the result is `defaultValue`
//     without its trailing spaces and tabs;
//   * the result is cut to bufferSize - 1 UTF-16 units (a character beyond
//     U+FFFF counts two and is dropped whole when it does not fit); a
//     bufferSize of 0 gives an empty result.
// - Malformed input never fails: any byte sequence parses, and nothing
//   throws other than std::bad_alloc.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class IniReader {
public:
    static constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;

    explicit IniReader(std::wstring_view text);

    static IniReader FromBytes(std::string_view bytes);
    static std::optional<IniReader> FromFile(std::wstring_view path);

    std::wstring GetString(std::wstring_view section, std::wstring_view key,
                           std::wstring_view defaultValue, std::size_t bufferSize) const;

    // GetString on the file `path`; the default (cut to the buffer) when
    // the file cannot be read.
    static std::wstring GetPrivateProfileString(std::wstring_view section, std::wstring_view key,
                                                std::wstring_view defaultValue,
                                                std::size_t bufferSize, std::wstring_view path);

private:
    // The value of `key` in the first section named `section`, as written
    // (trimmed); nullopt when there is none.
    std::optional<std::wstring_view> Find(std::wstring_view section, std::wstring_view key) const;

    std::wstring text_;
};

}  // namespace platform
