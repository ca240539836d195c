#include "platform/CaseFold.h"

#include <locale.h>
#include <wctype.h>

namespace platform {
namespace {

// The C.UTF-8 tables, created once; null when the C library has none, in
// which case only ASCII letters are folded.
locale_t UnicodeLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

wchar_t Upper(wchar_t c, locale_t locale)
{
    if (c < 0x80) {
        return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    }
    if (locale != locale_t{}) {
        return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), locale));
    }
    return c;
}

}  // namespace

std::wstring FoldCase(std::wstring_view name)
{
    const locale_t locale = UnicodeLocale();
    std::wstring folded;
    folded.reserve(name.size());
    for (wchar_t c : name) {
        folded.push_back(Upper(c, locale));
    }
    return folded;
}

bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    const locale_t locale = UnicodeLocale();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i], locale) != Upper(b[i], locale)) {
            return false;
        }
    }
    return true;
}

}  // namespace platform
