/*
 * Tests the conversions between UTF-8, UTF-16 and wchar_t strings. UTF-8 decoding must give one
 * U+FFFD for each ill-formed stretch: a bad lead byte and the stray byte after it give two
 * replacements, while a valid but truncated prefix gives only one. Encoding must round-trip every
 * boundary scalar value and replace surrogates and values above U+10FFFF. UTF-16 conversion must
 * pair supplementary characters but pass lone surrogates through unchanged in both directions.
 */
#include "platform/Utf.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Utf, Utf8DecodingReplacesEachIllFormedSequenceOnce)
{
    struct Case {
        std::string bytes;
        std::wstring want;
    } cases[] = {
        {"plain", L"plain"},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"\xC3\xA9\xE8\xAF\xBA\xF0\x9F\x98\x80", L"é诺\U0001F600"},
        {"\x80", L"\uFFFD"},                          // stray continuation byte
        {"\xC0\xAF", L"\uFFFD\uFFFD"},                // overlong lead, then stray
        {"\xE0\x80\x80", L"\uFFFD\uFFFD\uFFFD"},      // overlong three-byte form
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},      // encoded surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xE8\xAF", L"\uFFFD"},                      // truncated at the end
        {"\xE8\xAFx", L"\uFFFDx"},                    // truncated before ASCII
        {"\xF0\x9F\x98", L"\uFFFD"},
        {"\xFF\xFEz", L"\uFFFD\uFFFDz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::Utf8ToWide(c.bytes), c.want);
    }
}

TEST(Utf, Utf8EncodingRoundTripsAndReplacesNonScalarValues)
{
    std::wstring all;
    // The values sit on each UTF-8 length boundary and on either side of the surrogate block, so
    // the round trip covers one-, two-, three- and four-byte encodings.
    for (wchar_t c : {0x0, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF}) {
        all.push_back(c);
    }
    EXPECT_EQ(platform::Utf8ToWide(platform::WideToUtf8(all)), all);

    std::wstring bad(2, L'\0');
    bad[0] = static_cast<wchar_t>(0xDC00);
    bad[1] = static_cast<wchar_t>(0x110000);
    EXPECT_EQ(platform::WideToUtf8(bad), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf, Utf16UsesPairsAndKeepsLoneSurrogates)
{
    const std::wstring text = L"a诺\U0001F600";
    const std::u16string units = platform::WideToUtf16(text);
    EXPECT_EQ(units, (std::u16string{u'a', u'\u8BFA', char16_t{0xD83D}, char16_t{0xDE00}}));
    EXPECT_EQ(platform::Utf16ToWide(units), text);

    // A high surrogate, then ASCII, then a low surrogate: no two form a pair, so each one stays a
    // separate wchar_t.
    const std::u16string lone{char16_t{0xD800}, u'x', char16_t{0xDC00}};
    const std::wstring wide = platform::Utf16ToWide(lone);
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(static_cast<unsigned>(wide[0]), 0xD800u);
    EXPECT_EQ(platform::WideToUtf16(wide), lone);

    std::wstring tooBig(1, static_cast<wchar_t>(0x110000));
    EXPECT_EQ(platform::WideToUtf16(tooBig), std::u16string(1, char16_t{0xFFFD}));
}

}  // namespace
