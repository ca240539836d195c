/*
 * Extracts the distribution's display name from os-release text. A file is read up to 64 KiB, each
 * line is matched against the key, and the text after '=' is decoded as one shell word by
 * DecodeWord. The last line that decodes wins, so an earlier good value survives a later malformed
 * one. OsPrettyName tries the /etc file and moves to the /usr/lib one only when the first cannot
 * be opened.
 */
#include "platform/OsRelease.h"

#include "platform/LastError.h"
#include "platform/Utf.h"

#include <fstream>

namespace platform {
namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;

bool ReadBounded(const std::filesystem::path& file, std::string& out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // Every failure to open is reported as kFileNotFound, whatever its cause.
        SetLastError(error::kFileNotFound);
        return false;
    }
    out.assign(kMaxFileBytes, '\0');
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

bool IsBlank(char c)
{
    // '\r' counts as blank, so a line ending in CRLF loses its carriage return before decoding.
    return c == ' ' || c == '\t' || c == '\r';
}

bool IsDoubleQuoteEscapable(char c)
{
    return c == '"' || c == '\\' || c == '$' || c == '`';
}

// Decodes the shell word that makes up `raw`; false when it is not one
// well-formed word.
bool DecodeWord(std::string_view raw, std::string& out)
{
    std::size_t end = raw.size();
    // Trailing blanks are dropped, but a leading blank is rejected by the loop, so "ID= x" is no
    // assignment.
    while (end > 0 && IsBlank(raw[end - 1])) {
        --end;
    }
    raw = raw.substr(0, end);
    std::size_t i = 0;
    // Quoted and unquoted pieces join into one word: 'a'"b"c decodes to abc.
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\'') {
            const std::size_t close = raw.find('\'', i + 1);
            if (close == std::string_view::npos) {
                return false;
            }
            out.append(raw.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == '"') {
            ++i;
            for (;;) {
                if (i >= raw.size()) {
                    return false;
                }
                const char inner = raw[i];
                if (inner == '"') {
                    ++i;
                    break;
                }
                // Only these four characters are escaped; in "a\nb" the backslash is kept.
                if (inner == '\\' && i + 1 < raw.size() && IsDoubleQuoteEscapable(raw[i + 1])) {
                    out.push_back(raw[i + 1]);
                    i += 2;
                    continue;
                }
                out.push_back(inner);
                ++i;
            }
        } else if (c == '\\') {
            if (i + 1 >= raw.size()) {
                return false;
            }
            out.push_back(raw[i + 1]);
            i += 2;
        } else if (IsBlank(c)) {
            return false;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> FindOsReleaseValue(std::string_view text, std::string_view key)
{
    std::optional<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // The character after the key must be '=', so key ID skips ID_LIKE=debian; "ID=" gives an
        // empty value.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=') {
            continue;
        }
        std::string value;
        // value starts empty on each line because DecodeWord appends to it.
        if (DecodeWord(line.substr(key.size() + 1), value)) {
            found = std::move(value);
        }
    }
    return found;
}

namespace {

std::optional<std::wstring> ReadPrettyName(const std::filesystem::path& file)
{
    std::string text;
    if (!ReadBounded(file, text)) {
        return std::nullopt;
    }
    const std::optional<std::string> name = FindOsReleaseValue(text, "PRETTY_NAME");
    // A readable file without the key gives "Linux"; only an unreadable file gives nullopt.
    return Utf8ToWide(name ? *name : std::string("Linux"));
}

}  // namespace

std::wstring OsPrettyNameFromFile(const std::filesystem::path& file)
{
    return ReadPrettyName(file).value_or(std::wstring());
}

std::wstring OsPrettyName()
{
    if (std::optional<std::wstring> name = ReadPrettyName("/etc/os-release")) {
        return *name;
    }
    return OsPrettyNameFromFile("/usr/lib/os-release");
}

}  // namespace platform
