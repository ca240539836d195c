/*
 * Keeps only the decoded text and scans it on every lookup. FromFile reads the bytes, FromBytes
 * picks UTF-16 or UTF-8 from the leading bytes, and the constructor drops a leading byte-order
 * mark, so every source ends as the same stored text. GetString calls Find, which walks the text
 * line by line through ClassifyLine, then strips quotes and cuts the result to the buffer.
 */
#include "platform/IniReader.h"

#include "platform/CaseFold.h"
#include "platform/Utf.h"
#include "platform/WinePrefix.h"

#include <cstdint>
#include <fstream>

namespace platform {
namespace {

constexpr wchar_t kByteOrderMark = 0xFEFF;

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\v' || c == L'\f';
}

std::wstring_view Trim(std::wstring_view s)
{
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Cuts `text` to at most `maxUnits` UTF-16 code units.
std::wstring CutToUnits(std::wstring_view text, std::size_t maxUnits)
{
    std::size_t units = 0;
    std::size_t keep = 0;
    for (; keep < text.size(); ++keep) {
        // A value above U+FFFF counts two units. With maxUnits 3 and "a", U+1F600, "b", the count
        // runs 1, then 3, then 4, which is too many, so two characters are kept.
        const std::size_t width = static_cast<uint32_t>(text[keep]) > 0xFFFF ? 2 : 1;
        if (units + width > maxUnits) {
            break;
        }
        units += width;
    }
    return std::wstring(text.substr(0, keep));
}

std::wstring_view StripQuotes(std::wstring_view value)
{
    // Both ends must hold the same quote character, so "a' stays as it is, and a lone quote is
    // kept.
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::wstring DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Pairs bytes from the start, including the two byte-order-mark bytes; they become U+FEFF,
    // which the constructor drops. An odd final byte is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
    }
    return Utf16ToWide(units);
}

bool StartsWithBytes(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    // The loop also runs for the final short read, which read() reports as a failure while
    // gcount() still holds the bytes. The cap is checked after each chunk.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > IniReader::kMaxFileBytes) {
            return std::nullopt;
        }
    }
    // bad() tells a real read error apart from end of file, which sets only eofbit and failbit.
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

// One line of the text, classified.
struct IniLine {
    enum class Kind { Other, Section, Entry };
    Kind kind = Kind::Other;
    std::wstring_view name;   // section name or key
    std::wstring_view value;  // entries only
};

IniLine ClassifyLine(std::wstring_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() == L';') {
        return {};
    }
    if (line.front() == L'[') {
        line.remove_prefix(1);
        // When the line has no ']', rfind gives npos and substr keeps the rest of the line. "[ a ]
        // x]" gives "a ] x".
        return {IniLine::Kind::Section, Trim(line.substr(0, line.rfind(L']'))), {}};
    }
    const std::size_t equals = line.find(L'=');
    if (equals == std::wstring_view::npos) {
        return {};
    }
    // "=v" gives an empty key and "k=" an empty value; a ';' after the '=' stays part of the
    // value.
    return {IniLine::Kind::Entry, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

}  // namespace

IniReader::IniReader(std::wstring_view text)
{
    if (!text.empty() && text.front() == kByteOrderMark) {
        text.remove_prefix(1);
    }
    text_.assign(text);
}

IniReader IniReader::FromBytes(std::string_view bytes)
{
    if (StartsWithBytes(bytes, "\xFF\xFE")) {
        return IniReader(DecodeUtf16(bytes, false));
    }
    if (StartsWithBytes(bytes, "\xFE\xFF")) {
        return IniReader(DecodeUtf16(bytes, true));
    }
    return IniReader(Utf8ToWide(bytes));
}

std::optional<IniReader> IniReader::FromFile(std::wstring_view path)
{
    const std::optional<std::filesystem::path> native = ToNativePath(path);
    if (!native) {
        return std::nullopt;
    }
    const std::optional<std::string> bytes = ReadFileBytes(*native);
    if (!bytes) {
        return std::nullopt;
    }
    return FromBytes(*bytes);
}

std::wstring IniReader::GetString(std::wstring_view section, std::wstring_view key,
                                  std::wstring_view defaultValue, std::size_t bufferSize) const
{
    // One unit is reserved, as in a Windows buffer that holds a terminating zero. A size of 0 is
    // tested first, so the subtraction cannot wrap.
    const std::size_t maxUnits = bufferSize == 0 ? 0 : bufferSize - 1;
    const std::optional<std::wstring_view> value = Find(Trim(section), Trim(key));
    if (!value) {
        while (!defaultValue.empty() && (defaultValue.back() == L' ' || defaultValue.back() == L'\t')) {
            defaultValue.remove_suffix(1);
        }
        return CutToUnits(defaultValue, maxUnits);
    }
    // The value is cut at the first zero, then unquoted, then cut to length. Quotes around a value
    // longer than the buffer are therefore still removed.
    return CutToUnits(StripQuotes(value->substr(0, value->find(L'\0'))), maxUnits);
}

std::wstring IniReader::GetPrivateProfileString(std::wstring_view section, std::wstring_view key,
                                                std::wstring_view defaultValue,
                                                std::size_t bufferSize, std::wstring_view path)
{
    const std::optional<IniReader> reader = FromFile(path);
    // An unreadable file reads as an empty text, whose lookups always miss, so the default
    // applies.
    return reader.value_or(IniReader(std::wstring_view{})).GetString(section, key, defaultValue,
                                                                     bufferSize);
}

std::optional<std::wstring_view> IniReader::Find(std::wstring_view section,
                                                std::wstring_view key) const
{
    // An empty section name matches the lines before any header at once. Once the wanted section
    // has started, the next header ends the search, so a later section with the same name is never
    // read.
    bool inSection = section.empty();  // lines before the first header
    bool sectionSeen = inSection;
    std::wstring_view rest = text_;
    while (!rest.empty()) {
        const std::size_t end = rest.find(L'\n');
        const IniLine line = ClassifyLine(rest.substr(0, end));
        // The newline goes with the line; a CR before it is removed by Trim inside ClassifyLine.
        rest.remove_prefix(end == std::wstring_view::npos ? rest.size() : end + 1);
        if (line.kind == IniLine::Kind::Section) {
            if (sectionSeen) {
                return std::nullopt;  // only the first section of the name counts
            }
            inSection = EqualsIgnoreCase(line.name, section);
            sectionSeen = inSection;
            continue;
        }
        if (inSection && line.kind == IniLine::Kind::Entry && EqualsIgnoreCase(line.name, key)) {
            return line.value;
        }
    }
    return std::nullopt;
}

}  // namespace platform
