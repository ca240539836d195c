/*
 * Answers value queries by scanning the text of a Wine registry file line by line on every call. A
 * LineCursor feeds QueryExactKey, which tracks whether the last key header matched the wanted path
 * and parses only the value lines under it. ParseValueLine filters those lines by name, and
 * ParseData picks the quoted, dword or hex parser from the data's prefix; the hex parser pulls
 * continuation lines from the same cursor. DecodeEscaped turns Wine's escapes and raw UTF-8 into
 * UTF-16 units, then into wide text. QueryValue adds the 32-bit redirection by trying a
 * Wow6432Node path before the given one.
 */
#include "platform/Registry.h"

#include "platform/CaseFold.h"
#include "platform/HexDigit.h"
#include "platform/Utf.h"
#include "platform/WinePrefix.h"

#include <fstream>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr std::string_view kSignature = "WINE REGISTRY Version 2";
constexpr std::string_view kArchWin64 = "#arch=win64";
constexpr std::wstring_view kSoftware = L"Software";
constexpr std::wstring_view kWow6432Node = L"Wow6432Node";

// Strips every leading and trailing backslash, so "\\Software\\X\\" becomes "Software\\X".
// Backslashes inside the path are kept.
std::wstring_view TrimBackslashes(std::wstring_view path)
{
    while (!path.empty() && path.front() == L'\\') {
        path.remove_prefix(1);
    }
    while (!path.empty() && path.back() == L'\\') {
        path.remove_suffix(1);
    }
    return path;
}

// ---- Lines -------------------------------------------------------------

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Hands out the lines of a text one by one, without their "\n" or "\r\n".
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : rest_(text) {}

    // After the last "\n" this still returns one more line, possibly empty: "a\n" yields "a" and
    // then "". Callers skip or tolerate empty lines.
    bool Next(std::string_view& line)
    {
        if (done_) {
            return false;
        }
        const std::size_t end = rest_.find('\n');
        if (end == std::string_view::npos) {
            line = rest_;
            done_ = true;
        } else {
            line = rest_.substr(0, end);
            rest_.remove_prefix(end + 1);
        }
        // Drops the "\r" of CRLF line ends, so comparisons such as the signature check work on
        // Windows-style files.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return true;
    }

private:
    std::string_view rest_;
    bool done_ = false;
};

// ---- Escaped strings ---------------------------------------------------

bool IsOctal(char c)
{
    return c >= '0' && c <= '7';
}

// Reads at most `maxDigits` hex digits at the front of `s`; returns how many
// it read (0 when `s` does not start with one).
int ReadHex(std::string_view& s, int maxDigits, uint32_t& value)
{
    value = 0;
    int count = 0;
    // Callers ask for at most 8 digits, which is all a uint32_t holds, so the value cannot
    // overflow.
    while (count < maxDigits && !s.empty() && HexDigitValue(s.front()) >= 0) {
        value = value * 16 + static_cast<uint32_t>(HexDigitValue(s.front()));
        s.remove_prefix(1);
        ++count;
    }
    return count;
}

char16_t SimpleEscape(char c)
{
    switch (c) {
    case 'a': return 0x07;
    case 'b': return 0x08;
    case 'e': return 0x1B;
    case 'f': return 0x0C;
    case 'n': return 0x0A;
    case 'r': return 0x0D;
    case 't': return 0x09;
    case 'v': return 0x0B;
    default: return static_cast<char16_t>(static_cast<unsigned char>(c));
    }
}

// Decodes the escape whose backslash has been consumed; `s` starts at the
// character after it and is not empty.
void DecodeEscape(std::string_view& s, std::u16string& units)
{
    const char c = s.front();
    if (c == 'x') {
        std::string_view digits = s.substr(1);
        uint32_t value = 0;
        // "\x41zz" gives one unit 0x41 and leaves "zz". When no hex digit follows, this falls
        // through and the escape yields a plain 'x'.
        if (ReadHex(digits, 4, value) > 0) {
            units.push_back(static_cast<char16_t>(value));
            s = digits;
            return;
        }
    }
    if (IsOctal(c)) {
        uint32_t value = 0;
        // Reads up to three octal digits: "\101" gives 65 and "\0" gives a zero unit. The largest
        // value, 0777 = 511, fits a char16_t.
        for (int i = 0; i < 3 && !s.empty() && IsOctal(s.front()); ++i) {
            value = value * 8 + static_cast<uint32_t>(s.front() - '0');
            s.remove_prefix(1);
        }
        units.push_back(static_cast<char16_t>(value));
        return;
    }
    if (static_cast<unsigned char>(c) >= 0x80) {
        // `s` is not advanced here, so the caller's loop then decodes the UTF-8 run itself.
        return;  // a backslash before a UTF-8 character escapes nothing
    }
    units.push_back(SimpleEscape(c));
    s.remove_prefix(1);
}

// Decodes the escaped text at the front of `s` up to the unescaped
// `terminator`, and leaves `s` just past the terminator. nullopt when the
// terminator is missing.
std::optional<std::wstring> DecodeEscaped(std::string_view& s, char terminator)
{
    std::u16string units;
    while (!s.empty()) {
        const char c = s.front();
        // The terminator is tested before the backslash, and an escaped terminator such as \" is
        // consumed by DecodeEscape. So only an unescaped terminator ends the text.
        if (c == terminator) {
            s.remove_prefix(1);
            return Utf16ToWide(units);
        }
        if (c == '\\') {
            s.remove_prefix(1);
            if (s.empty()) {
                return std::nullopt;
            }
            DecodeEscape(s, units);
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x80) {
            units.push_back(static_cast<char16_t>(c));
            s.remove_prefix(1);
            continue;
        }
        // The whole run of bytes at or above 0x80 is converted at once, so a multi-byte UTF-8
        // sequence is never split. Everything is collected as UTF-16 units and converted to wide
        // text once, at the terminator.
        std::size_t run = 0;
        while (run < s.size() && static_cast<unsigned char>(s[run]) >= 0x80) {
            ++run;
        }
        units += WideToUtf16(Utf8ToWide(s.substr(0, run)));
        s.remove_prefix(run);
    }
    // The text ended without the terminator: the line is malformed.
    return std::nullopt;
}

// "ab\0cd" becomes "ab"; text without a zero is returned unchanged.
std::wstring UpToFirstZero(std::wstring text)
{
    const std::size_t zero = text.find(L'\0');
    if (zero != std::wstring::npos) {
        text.resize(zero);
    }
    return text;
}

bool IsStringType(uint32_t type)
{
    return type == regtype::kString || type == regtype::kExpandString;
}

// ---- Value data --------------------------------------------------------

// Reads "(N)" at the front of `s`: a type number in hex.
bool ReadTypeNumber(std::string_view& s, uint32_t& type)
{
    if (s.empty() || s.front() != '(') {
        return false;
    }
    s.remove_prefix(1);
    if (ReadHex(s, 8, type) == 0 || s.empty() || s.front() != ')') {
        return false;
    }
    s.remove_prefix(1);
    return true;
}

bool ConsumePrefix(std::string_view& s, std::string_view prefix)
{
    if (s.substr(0, prefix.size()) != prefix) {
        return false;
    }
    s.remove_prefix(prefix.size());
    return true;
}

std::optional<RegistryValue> ParseQuotedData(std::string_view data, uint32_t type)
{
    if (!ConsumePrefix(data, "\"")) {
        return std::nullopt;
    }
    std::optional<std::wstring> text = DecodeEscaped(data, '"');
    // Only blanks may follow the closing quote. Any other trailing text makes the whole value
    // malformed.
    if (!text || !TrimLeft(data).empty()) {
        return std::nullopt;
    }
    RegistryValue value;
    value.type = type;
    // For a non-string type such as str(3):"..." the decoded text is dropped and only the type is
    // kept.
    if (IsStringType(type)) {
        value.text = UpToFirstZero(std::move(*text));
    }
    return value;
}

std::optional<RegistryValue> ParseDwordData(std::string_view data)
{
    uint32_t number = 0;
    // "dword:0000002a" gives 42, and shorter forms such as "2a" are accepted too. A ninth digit
    // stays in `data`, so the trailing check rejects the line.
    if (ReadHex(data, 8, number) == 0 || !TrimLeft(data).empty()) {
        return std::nullopt;
    }
    RegistryValue value;
    value.type = regtype::kDword;
    value.dword = number;
    return value;
}

// "xx,xx,...": one or two hex digits per byte, separated by commas.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view s)
{
    std::vector<uint8_t> bytes;
    s = TrimRight(TrimLeft(s));
    // "hex:" with nothing after it is valid and gives zero bytes.
    if (s.empty()) {
        return bytes;
    }
    while (true) {
        s = TrimLeft(s);
        uint32_t byte = 0;
        // "01,a2" gives {0x01, 0xA2}. "01,,02", a trailing comma as in "01," and "abc" (a third
        // digit where a comma must be) all fail.
        if (ReadHex(s, 2, byte) == 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<uint8_t>(byte));
        s = TrimLeft(s);
        if (s.empty()) {
            return bytes;
        }
        if (s.front() != ',') {
            return std::nullopt;
        }
        s.remove_prefix(1);
    }
}

RegistryValue ValueFromBytes(uint32_t type, const std::vector<uint8_t>& bytes)
{
    RegistryValue value;
    value.type = type;
    if (IsStringType(type)) {
        std::u16string units;
        // Bytes pair up little-endian into UTF-16 units: "41,00,42,00" gives "AB". An odd last
        // byte is ignored.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        }
        value.text = UpToFirstZero(Utf16ToWide(units));
    }
    // "2a,00,00,00" gives 42. Any other length leaves `dword` empty, so ReadDword reports it as
    // not found.
    if (type == regtype::kDword && bytes.size() == 4) {
        value.dword = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                      (static_cast<uint32_t>(bytes[2]) << 16) |
                      (static_cast<uint32_t>(bytes[3]) << 24);
    }
    return value;
}

// The hex data that starts on the current line, joined with the lines that
// follow while a line ends with a backslash.
std::string CollectContinuedLines(std::string_view first, LineCursor& lines)
{
    std::string joined;
    std::string_view part = TrimRight(first);
    // Each part that ends in a backslash loses it, and the next line, trimmed, is appended.
    // "01,02,\\" followed by "  03" gives "01,02,03". If the text ends during a continuation, what
    // has been joined so far is returned.
    while (!part.empty() && part.back() == '\\') {
        joined.append(part.substr(0, part.size() - 1));
        std::string_view next;
        if (!lines.Next(next)) {
            return joined;
        }
        part = TrimRight(TrimLeft(next));
    }
    joined.append(part);
    return joined;
}

// `data`: the text after "=" of a value line.
std::optional<RegistryValue> ParseData(std::string_view data, LineCursor& lines)
{
    // The prefixes are tried in a fixed order: a quote, "str", "dword:", then "hex". Anything else
    // is malformed.
    if (!data.empty() && data.front() == '"') {
        return ParseQuotedData(data, regtype::kString);
    }
    uint32_t type = 0;
    if (ConsumePrefix(data, "str")) {
        if (!ReadTypeNumber(data, type) || !ConsumePrefix(data, ":")) {
            return std::nullopt;
        }
        return ParseQuotedData(data, type);
    }
    if (ConsumePrefix(data, "dword:")) {
        return ParseDwordData(data);
    }
    if (!ConsumePrefix(data, "hex")) {
        return std::nullopt;
    }
    type = regtype::kBinary;
    // Without a "(" this is plain "hex:" and REG_BINARY. A "(" with no valid type number rejects
    // the line.
    if (!data.empty() && data.front() == '(' && !ReadTypeNumber(data, type)) {
        return std::nullopt;
    }
    if (!ConsumePrefix(data, ":")) {
        return std::nullopt;
    }
    const std::optional<std::vector<uint8_t>> bytes =
        ParseHexBytes(CollectContinuedLines(data, lines));
    if (!bytes) {
        return std::nullopt;
    }
    return ValueFromBytes(type, *bytes);
}

// A value line: "name"=data or @=data. Returns the value when its name is
// `wanted`; nullopt for another name or a malformed line.
std::optional<RegistryValue> ParseValueLine(std::string_view line, std::wstring_view wanted,
                                            LineCursor& lines)
{
    std::wstring name;
    // QueryExactKey passes only lines that start with '"' or '@', so front() has a character, and
    // the else branch drops the opening quote.
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else {
        line.remove_prefix(1);
        std::optional<std::wstring> decoded = DecodeEscaped(line, '"');
        if (!decoded) {
            return std::nullopt;
        }
        name = std::move(*decoded);
    }
    // A line written as @ keeps an empty name, so it matches only when `wanted` is empty.
    if (!EqualsIgnoreCase(name, wanted) || !ConsumePrefix(line, "=")) {
        return std::nullopt;
    }
    return ParseData(line, lines);
}

// A key line: [escaped\\path] followed by an optional timestamp.
std::optional<std::wstring> ParseKeyLine(std::string_view line)
{
    // Drops the "[". The path is decoded up to "]", which turns the file's doubled backslashes
    // into single ones, and anything after the "]" is ignored.
    line.remove_prefix(1);
    return DecodeEscaped(line, ']');
}

bool StartsWithSignature(LineCursor& lines)
{
    std::string_view first;
    return lines.Next(first) && TrimRight(first) == kSignature;
}

// The 32-bit view of a path below Software: Software\Wow6432Node\...;
// nullopt for paths that are not redirected.
std::optional<std::wstring> Wow64Path(std::wstring_view path)
{
    // Examples: "Software\\Foo" gives "Software\\Wow6432Node\\Foo", and "Software" alone gives
    // "Software\\Wow6432Node". "SoftwareX" and "Software\\Wow6432Node\\Foo" give nullopt.
    const std::wstring_view head = path.substr(0, kSoftware.size());
    if (!EqualsIgnoreCase(head, kSoftware)) {
        return std::nullopt;
    }
    std::wstring_view tail = path.substr(kSoftware.size());
    if (!tail.empty() && tail.front() != L'\\') {
        return std::nullopt;
    }
    const std::wstring_view afterSoftware = TrimBackslashes(tail);
    const std::wstring_view firstComponent = afterSoftware.substr(0, afterSoftware.find(L'\\'));
    if (EqualsIgnoreCase(firstComponent, kWow6432Node)) {
        return std::nullopt;
    }
    std::wstring redirected(head);
    redirected += L'\\';
    redirected += kWow6432Node;
    // `tail` keeps its own leading backslash and the caller has already trimmed trailing ones, so
    // the joined path has single separators.
    redirected += tail;
    return redirected;
}

}  // namespace

Registry::Registry(std::string fileText, RegistryHive hive) : text_(std::move(fileText)), hive_(hive) {}

std::optional<Registry> Registry::Open(RegistryHive hive)
{
    const char* fileName = hive == RegistryHive::CurrentUser ? "user.reg" : "system.reg";
    std::ifstream in(WinePrefixDir() / fileName, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    // The last, partial read sets failbit but still leaves bytes in gcount(), so the `|| gcount()
    // > 0` appends them. The size is checked after each chunk, so memory stays within about
    // kMaxFileBytes plus one buffer.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxFileBytes) {
            return std::nullopt;
        }
    }
    // Only badbit marks a read error; eof and failbit are the normal end of the loop.
    if (in.bad()) {
        return std::nullopt;
    }
    return Registry(std::move(text), hive);
}

bool Registry::IsWin64() const
{
    LineCursor lines(text_);
    if (!StartsWithSignature(lines)) {
        return false;
    }
    std::string_view line;
    while (lines.Next(line)) {
        line = TrimLeft(line);
        // Only the header, before the first key line, is searched for the arch line.
        if (!line.empty() && line.front() == '[') {
            return false;
        }
        if (TrimRight(line) == kArchWin64) {
            return true;
        }
    }
    return false;
}

std::optional<RegistryValue> Registry::QueryValue(RegistryView view, std::wstring_view keyPath,
                                                  std::wstring_view valueName) const
{
    keyPath = TrimBackslashes(keyPath);
    // IsWin64 rescans the header on every 32-bit query of HKEY_LOCAL_MACHINE.
    const bool redirected =
        view == RegistryView::Bits32 && hive_ == RegistryHive::LocalMachine && IsWin64();
    if (redirected) {
        if (const std::optional<std::wstring> wowPath = Wow64Path(keyPath)) {
            // When the path is not below Software, or the redirected key lacks the value, the
            // lookup falls back to the path as given.
            if (std::optional<RegistryValue> value = QueryExactKey(*wowPath, valueName)) {
                return value;
            }
        }
    }
    return QueryExactKey(keyPath, valueName);
}

std::optional<std::wstring> Registry::ReadString(RegistryView view, std::wstring_view keyPath,
                                                 std::wstring_view valueName) const
{
    std::optional<RegistryValue> value = QueryValue(view, keyPath, valueName);
    if (!value || !IsStringType(value->type)) {
        return std::nullopt;
    }
    return std::move(value->text);
}

std::optional<uint32_t> Registry::ReadDword(RegistryView view, std::wstring_view keyPath,
                                            std::wstring_view valueName) const
{
    const std::optional<RegistryValue> value = QueryValue(view, keyPath, valueName);
    if (!value || value->type != regtype::kDword) {
        return std::nullopt;
    }
    return value->dword;
}

std::optional<RegistryValue> Registry::QueryExactKey(std::wstring_view keyPath,
                                                     std::wstring_view valueName) const
{
    LineCursor lines(text_);
    if (!StartsWithSignature(lines)) {
        return std::nullopt;
    }
    std::optional<RegistryValue> found;
    bool inKey = false;
    std::string_view line;
    while (lines.Next(line)) {
        line = TrimLeft(line);
        if (line.empty()) {
            continue;
        }
        if (line.front() == '[') {
            const std::optional<std::wstring> key = ParseKeyLine(line);
            // A key line that fails to decode also ends the previous matching key, so its value
            // lines are not credited to the wrong key.
            inKey = key && EqualsIgnoreCase(*key, keyPath);
            continue;
        }
        // Comments, arch lines and lines outside the wanted key are skipped.
        if (!inKey || (line.front() != '"' && line.front() != '@')) {
            continue;
        }
        // ParseValueLine may consume hex continuation lines from the same cursor, so this loop
        // never sees them as separate lines.
        if (std::optional<RegistryValue> value = ParseValueLine(line, valueName, lines)) {
            // The scan continues after a match, so the last well-formed assignment wins, even
            // across repeated sections of one key. A later malformed assignment leaves an earlier
            // value in place.
            found = std::move(value);
        }
    }
    return found;
}

}  // namespace platform
