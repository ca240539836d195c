/*
 * Implements the text helpers. Encoding conversions delegate to platform/Utf.h, and case folding
 * and trimming use a locale built once by TextLocale. Integer parsing accumulates digits with
 * clamping instead of overflow. The split and replace functions scan with find from a moving
 * position.
 */
#include "util/StringUtils.h"

#include <cwctype>
#include <limits>
#include <locale.h>
#include <wctype.h>

#include "platform/Utf.h"

namespace StringUtils {
namespace {

// The fixed locale whose tables ToLower and Trim use; the "C" locale
// (ASCII only) where C.UTF-8 is missing.
locale_t TextLocale()
{
    // Built once on the first call as a function-local static, which the language initialises
    // thread-safely. If both newlocale calls return null, IsSpace and ToLower fall back to ASCII
    // rules.
    static const locale_t locale = [] {
        locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return utf8 ? utf8 : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

bool IsSpace(wchar_t c)
{
    const locale_t locale = TextLocale();
    return locale ? iswspace_l(static_cast<wint_t>(c), locale) != 0 : (c == L' ' || (c >= L'\t' && c <= L'\r'));
}

bool IsAsciiSpace(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

template <class Int>
Int ParseDecimal(const std::wstring& text)
{
    size_t i = 0;
    // Only ASCII white space is skipped here, unlike Trim, which uses the locale's table.
    while (i < text.size() && IsAsciiSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    // Accumulate as a negative number: its range includes the minimum.
    constexpr Int kMin = std::numeric_limits<Int>::min();
    Int value = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        const Int digit = static_cast<Int>(text[i] - L'0');
        // This checks, before multiplying, that value * 10 - digit stays at or above the minimum.
        // For int, with value -214748364, digit 8 passes (bound -214748364) while digit 9
        // overflows (bound -214748363).
        if (value < (kMin + digit) / 10) {
            overflow = true;
            break;
        }
        value = static_cast<Int>(value * 10 - digit);
    }
    if (overflow) {
        return negative ? kMin : std::numeric_limits<Int>::max();
    }
    if (negative) {
        return value;
    }
    // A positive input equal in size to the minimum, such as "2147483648" for int, reaches kMin.
    // It is clamped to the maximum because negating it would overflow.
    return value == kMin ? std::numeric_limits<Int>::max() : static_cast<Int>(-value);
}

template <class String>
void SplitText(const String& text, const String& separator, std::vector<String>& out)
{
    out.clear();
    if (text.empty() || separator.empty()) {
        out.push_back(text);
        return;
    }
    size_t position = 0;
    for (size_t i = text.find(separator); i != String::npos; i = text.find(separator, position)) {
        out.push_back(text.substr(position, i - position));
        position = i + separator.size();
    }
    // The piece after the last separator is always pushed, even when empty: "a;b;" ends with "".
    out.push_back(position < text.size() ? text.substr(position) : String());
}

}  // namespace

std::string WideToAnsi(const std::wstring& text)
{
    std::wstring held = text;
    for (wchar_t& c : held) {
        const auto code = static_cast<uint32_t>(c);
        // Surrogates and values beyond 0x10FFFF become spaces before conversion; this is the only
        // difference from WideToUtf8.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            c = L' ';
        }
    }
    return platform::WideToUtf8(held);
}

std::wstring AnsiToWide(const std::string& text)
{
    return platform::Utf8ToWide(text);
}

std::string WideToUtf8(const std::wstring& text)
{
    return platform::WideToUtf8(text);
}

std::wstring Utf8ToWide(const std::string& text)
{
    return platform::Utf8ToWide(text);
}

std::string IntToString(int value)
{
    return Format("%d", value);
}

std::string UIntToString(unsigned value)
{
    return Format("%u", value);
}

int ToInt(const std::wstring& text)
{
    return ParseDecimal<int>(text);
}

int64_t ToInt64(const std::wstring& text)
{
    return ParseDecimal<int64_t>(text);
}

std::wstring ToLower(const std::wstring& text)
{
    const locale_t locale = TextLocale();
    std::wstring out = text;
    for (wchar_t& c : out) {
        c = locale ? static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), locale))
                   : (c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c);
    }
    return out;
}

std::wstring& Trim(std::wstring& text)
{
    size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1])) {
        --end;
    }
    size_t begin = 0;
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    // The tail is erased first because erasing the front first would shift the characters that end
    // indexes.
    text.erase(end);
    text.erase(0, begin);
    return text;
}

std::wstring ReplaceAll(const std::wstring& text, const std::wstring& search, const std::wstring& replacement)
{
    if (search.empty()) {
        return text;
    }
    std::wstring out;
    out.reserve(text.size());
    size_t position = 0;
    for (size_t i = text.find(search); i != std::wstring::npos; i = text.find(search, position)) {
        out.append(text, position, i - position);
        out += replacement;
        // Searching resumes after the replaced text, so matches never overlap: "aaa" with "aa"
        // gives one replacement followed by the remaining "a".
        position = i + search.size();
    }
    out.append(text, position, std::wstring::npos);
    return out;
}

void Split(const std::wstring& text, const std::wstring& separator, std::vector<std::wstring>& out)
{
    SplitText(text, separator, out);
}

void SplitBySemicolon(const std::wstring& text, std::vector<std::wstring>& out)
{
    SplitText(text, std::wstring(L";"), out);
}

void SplitBySemicolon(const std::string& text, std::vector<std::string>& out)
{
    SplitText(text, std::string(";"), out);
}

}  // namespace StringUtils
