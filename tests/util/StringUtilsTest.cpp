/*
 * Tests StringUtils: conversions between wide, UTF-8 and ANSI text, and the printf-style Format
 * and FormatWide, which follow Windows rules for %s, %S and size prefixes. It also covers decimal
 * parsing, trimming, lowercasing, replacing and splitting. A helper builds a temporary locale with
 * a decimal comma to show that formatting ignores LC_NUMERIC. Most tests build a table of got/want
 * pairs up front and compare them in one loop.
 */
#include "util/StringUtils.h"

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include "support/FileContents.h"
#include "support/TempDir.h"

// posix_spawnp below needs the environment, so the child localedef inherits PATH and the rest.
extern char** environ;

namespace {

using StringUtils::Format;
using StringUtils::FormatWide;

TEST(StringUtilsConversion, Utf8RoundTripKeepsAstralAndEmbeddedZeros)
{
    // The length 7 is given so the embedded zero is kept. The characters take 1+1+1+3+3+4+1 = 14
    // UTF-8 bytes, the emoji being one wchar_t but four bytes.
    const std::wstring text{L"a\0b\u8BFA\u74E6\U0001F600z", 7};
    const std::string utf8 = StringUtils::WideToUtf8(text);
    EXPECT_EQ(utf8, std::string("a\0b\xE8\xAF\xBA\xE7\x93\xA6\xF0\x9F\x98\x80z", 14));
    EXPECT_EQ(StringUtils::Utf8ToWide(utf8), text);
    // The ANSI pair also round-trips this text, including its characters beyond ASCII.
    EXPECT_EQ(StringUtils::AnsiToWide(StringUtils::WideToAnsi(text)), text);
    EXPECT_EQ(StringUtils::WideToUtf8(L""), "");
    EXPECT_EQ(StringUtils::Utf8ToWide(""), L"");
}

TEST(StringUtilsConversion, UnencodableValuesBecomeSpaceInAnsiAndReplacementInUtf8)
{
    std::wstring text = L"a?b?c";
    // 0xD800 is a lone surrogate and 0x110000 lies past the last code point. Neither can be
    // encoded.
    text[1] = static_cast<wchar_t>(0xD800);
    text[3] = static_cast<wchar_t>(0x110000);
    EXPECT_EQ(StringUtils::WideToAnsi(text), "a b c");
    // The literal is split because a hex escape swallows following hex digits: "\xBDb" would be
    // read as a single escape.
    EXPECT_EQ(StringUtils::WideToUtf8(text), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c");
}

TEST(StringUtilsFormat, WideFormatsFollowWindowsConventions)
{
    const std::wstring host = L"127.0.0.2";
    const std::string narrow = "\xE8\xAF\xBA";  // 诺 in UTF-8
    // Worked examples: in wide formats %S and %hs take narrow UTF-8, while %s, %ls and %ws take
    // wide text. %u of -1 prints 4294967295. %d keeps only the low 32 bits, so 0x100000005 prints
    // 5. %hd of 70000 is 70000-65536 = 4464, and %hhu of 257 is 1. %.0d of 0 prints nothing.
    // %-8.1f of 1.25 rounds to even, giving 1.2. %.2s counts characters, so the emoji survives
    // whole. %p prints 16 zero-padded uppercase digits.
    struct Case {
        std::wstring got;
        std::wstring want;
    } cases[] = {
        {FormatWide(L"%s\\%s", std::wstring(L"D:"), L"诺瓦"), L"D:\\诺瓦"},
        {FormatWide(L"[%s:%d]", host, 8080), L"[127.0.0.2:8080]"},
        {FormatWide(L"%S|%hs|%ls|%ws", narrow, narrow.c_str(), host, L"w"), L"诺|诺|127.0.0.2|w"},
        {FormatWide(L"%u", -1), L"4294967295"},
        {FormatWide(L"%d", int64_t{0x100000005}), L"5"},
        {FormatWide(L"%I64u", std::numeric_limits<uint64_t>::max()), L"18446744073709551615"},
        {FormatWide(L"%I64d|%lld", std::numeric_limits<int64_t>::min(), int64_t{-2}), L"-9223372036854775808|-2"},
        {FormatWide(L"%I32d|%ld|%hd|%hhu", int64_t{-1}, -7L, 70000, 257), L"-1|-7|4464|1"},
        {FormatWide(L"%zu", size_t{1} << 40), L"1099511627776"},
        {FormatWide(L"%x|%X|%02x|%#x|%o|%#o", 255, 255, 10, 255, 8, 8), L"ff|FF|0a|0xff|10|010"},
        {FormatWide(L"%5d|%-5d|%05d|%+d|% d|%.3d|%.0d", 42, 42, -42, 42, 42, 7, 0), L"   42|42   |-0042|+42| 42|007|"},
        {FormatWide(L"%*d|%-*d|%.*s", 4, 7, 3, 7, 2, L"abc"), L"   7|7  |ab"},
        {FormatWide(L"%6s|%-6s|%.2s", L"ab", L"ab", L"\U0001F600xyz"), L"    ab|ab    |\U0001F600x"},
        {FormatWide(L"%.2f|%.0f|%8.3f|%-8.1f|%e|%g|%G", 3.14159, 2.5, -1.5, 1.25, 12345.678, 0.0001, 1e20),
         L"3.14|2|  -1.500|1.2     |1.234568e+04|0.0001|1E+20"},
        {FormatWide(L"%c%c%C", L'诺', 'A', 'b'), L"诺Ab"},
        {FormatWide(L"100%%"), L"100%"},
        {FormatWide(L"%p", reinterpret_cast<const void*>(uintptr_t{0xABC})), L"0000000000000ABC"},
        {FormatWide(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(StringUtilsFormat, NarrowFormatsTakeEightBitStringsForPercentS)
{
    // In narrow formats %s takes 8-bit text and %S or %ls converts wide text to UTF-8. Precision
    // counts bytes but drops a character that would not fit whole: %.1s of a 3-byte character
    // gives nothing, while %.4s keeps it plus "b". 1.005 is stored slightly below itself, so %.2f
    // gives 1.00.
    struct Case {
        std::string got;
        std::string want;
    } cases[] = {
        {Format("%s/%S", std::string("a"), std::wstring(L"诺")), "a/\xE8\xAF\xBA"},
        {Format("%ls|%c|%lc", L"w", 'x', L'诺'), "w|x|\xE8\xAF\xBA"},
        {Format("%.1s", "\xE8\xAF\xBA" "b"), ""},
        {Format("%.4s", "\xE8\xAF\xBA" "bc"), "\xE8\xAF\xBA" "b"},
        {Format("%I64u %u %02x", uint64_t{123}, 4294967295u, 0xAB), "123 4294967295 ab"},
        {Format("%.2f", 1.005), "1.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
    EXPECT_EQ(StringUtils::IntToString(-12), "-12");
    EXPECT_EQ(StringUtils::UIntToString(4000000000u), "4000000000");
}

TEST(StringUtilsFormat, MismatchesAndBadFormatsAreHarmless)
{
    // A format that ends inside a directive, or uses an unknown or %n conversion, yields an empty
    // result overall. The 1e300 case clamps to INT64_MAX, whose low 32 bits are all ones, giving
    // -1.
    struct Case {
        std::wstring got;
        std::wstring want;
    } cases[] = {
        {FormatWide(L"a%db%sc"), L"abc"},                      // missing arguments
        {FormatWide(L"[%d]", L"text"), L"[]"},                 // string for a number
        {FormatWide(L"[%s]", 42), L"[42]"},                    // number for a string
        {FormatWide(L"[%d|%.1f]", 2.75, 3), L"[2|3.0]"},       // converted values
        {FormatWide(L"[%c]", "x"), L"[]"},                     // string for a character
        {FormatWide(L"%d", 1, 2, 3), L"1"},                    // extra arguments ignored
        {FormatWide(static_cast<const wchar_t*>(nullptr), 1), L""},
        {FormatWide(L"50%"), L""},                             // ends inside a directive
        {FormatWide(L"%y", 1), L""},                           // unknown conversion
        {FormatWide(L"%n", 1), L""},
        {FormatWide(L"%d", 1e300), L"-1"},                     // clamped, then cut to 32 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(StringUtilsFormat, LongResultIsReturnedWhole)
{
    const std::wstring big(10000, L'x');
    // 10000 characters plus the two brackets give 10002. The result must not be cut to any fixed
    // size.
    const std::wstring result = FormatWide(L"<%s>", big);
    ASSERT_EQ(result.size(), 10002u);
    EXPECT_EQ(result, L"<" + big + L">");
}

// Compiles a locale whose only category, LC_NUMERIC, has a decimal comma
// into `dir` (as "xx_XX") with the system's localedef; false when that is
// not possible here.
bool BuildCommaLocale(const std::filesystem::path& dir)
{
    const std::filesystem::path source = dir / "comma.def";
    WriteFileBytes(source, "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                           "grouping 3\nEND LC_NUMERIC\n");
    const std::string input = source.string();
    const std::string output = (dir / "xx_XX").string();
    // -c writes the locale although the other categories are missing.
    const char* argv[] = {"localedef", "-c", "-i", input.c_str(), "-f", "ANSI_X3.4-1968", output.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // localedef's stderr goes to /dev/null, so its warnings about the missing categories stay out
    // of the test output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "localedef", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A non-zero result means localedef could not be started, for example when it is not on PATH.
    // The caller then skips.
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    // Success is judged by the compiled LC_NUMERIC file existing, not by the exit status.
    waitpid(pid, &status, 0);
    return std::filesystem::exists(dir / "xx_XX" / "LC_NUMERIC");
}

TEST(StringUtilsFormat, DecimalPointIsAlwaysADotWhateverTheLocale)
{
    TempDir dir;
    if (!BuildCommaLocale(dir.Path())) {
        GTEST_SKIP() << "localedef (Debian package libc-bin) is needed";
    }
    // The name is copied into a std::string because the pointer setlocale returns may be
    // overwritten by the next setlocale call.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // glibc looks up the xx_XX name under LOCPATH.
    setenv("LOCPATH", dir.Path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "xx_XX"), nullptr);
    char probe[16] = {};
    // This probe, run while the comma locale is active, shows the C runtime really switched.
    std::snprintf(probe, sizeof(probe), "%.1f", 0.5);
    const std::wstring wide = FormatWide(L"%.2f %s %g", 1.5, "\xE8\xAF\xBA", 0.25);
    const std::string narrow = Format("%.1f %S", 2.25, L"诺");
    // The locale and LOCPATH are restored before the comparisons, so later tests run in the saved
    // locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    unsetenv("LOCPATH");
    EXPECT_STREQ(probe, "0,5");  // the locale is really in force
    EXPECT_EQ(wide, L"1.50 诺 0.25");
    // 2.25 is exact in binary and %.1f rounds the tie to even, so 2.2 is expected.
    EXPECT_EQ(narrow, "2.2 \xE8\xAF\xBA");
}

TEST(StringUtilsParse, ToIntFollowsTheRuntimeDecimalRules)
{
    // Whitespace before the number is skipped and trailing junk ignored. A sign must touch the
    // digits, so "- 5" gives 0. Results saturate: "2147483648" becomes 2147483647 for ToInt but
    // stays exact for ToInt64.
    struct Case {
        const wchar_t* text;
        int64_t want32;
        int64_t want64;
    } cases[] = {
        {L"123", 123, 123},
        {L"  \t-45xyz", -45, -45},
        {L"+7", 7, 7},
        {L"abc", 0, 0},
        {L"", 0, 0},
        {L"- 5", 0, 0},
        {L"2147483648", 2147483647, 2147483648},
        {L"-2147483649", -2147483647 - 1, -2147483649},
        {L"99999999999999999999", 2147483647, std::numeric_limits<int64_t>::max()},
        {L"-9223372036854775808", -2147483647 - 1, std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::ToInt(c.text), c.want32) << c.text;
        EXPECT_EQ(StringUtils::ToInt64(c.text), c.want64) << c.text;
    }
}

TEST(StringUtilsText, TrimLowerReplace)
{
    std::wstring spaces = L"   ";
    // Trim removes whitespace at both ends, including the non-ASCII space U+3000, and keeps inner
    // spaces.
    EXPECT_EQ(StringUtils::Trim(spaces), L"");
    std::wstring padded = L"\tx\n";
    EXPECT_EQ(StringUtils::Trim(padded), L"x");
    std::wstring inner = L" a b\u3000";
    EXPECT_EQ(StringUtils::Trim(inner), L"a b");

    // Lowercasing covers Latin and Cyrillic capitals and leaves the CJK character alone.
    EXPECT_EQ(StringUtils::ToLower(L"ABC-Äé诺Ж"), L"abc-äé诺ж");

    // Replacement scans left to right and never rescans inserted text. "aaaa" with "aa"→"a" has
    // two matches, giving "aa", not "a". An empty pattern returns the input unchanged.
    EXPECT_EQ(StringUtils::ReplaceAll(L"aaa", L"a", L"bb"), L"bbbbbb");
    EXPECT_EQ(StringUtils::ReplaceAll(L"aaa", L"", L"bb"), L"aaa");
    EXPECT_EQ(StringUtils::ReplaceAll(L"aaaa", L"aa", L"a"), L"aa");
    EXPECT_EQ(StringUtils::ReplaceAll(L"x/y/z", L"/", L"\\"), L"x\\y\\z");
}

TEST(StringUtilsText, SplitKeepsEmptyElements)
{
    struct Case {
        std::wstring text;
        std::wstring separator;
        std::vector<std::wstring> want;
    } cases[] = {
        {L"a;b", L";", {L"a", L"b"}},
        {L"a;b;", L";", {L"a", L"b", L""}},
        {L";", L";", {L"", L""}},
        {L"a;;b", L";", {L"a", L"", L"b"}},
        {L"abc", L";", {L"abc"}},
        {L"", L";", {L""}},
        {L"a;b", L"", {L"a;b"}},
        {L"a::b::", L"::", {L"a", L"b", L""}},
    };
    for (const Case& c : cases) {
        // The vector starts with a stale entry to show Split clears it first. n separators give
        // n+1 pieces, and an empty separator yields the whole text as one piece.
        std::vector<std::wstring> out{L"stale"};
        StringUtils::Split(c.text, c.separator, out);
        EXPECT_EQ(out, c.want) << c.text;
    }
    std::vector<std::wstring> wide{L"stale"};
    StringUtils::SplitBySemicolon(std::wstring(L"1;2"), wide);
    EXPECT_EQ(wide, (std::vector<std::wstring>{L"1", L"2"}));
    std::vector<std::string> narrow{"stale"};
    // The narrow overload splits the same way, keeping the empty first and last pieces.
    StringUtils::SplitBySemicolon(std::string(";x;"), narrow);
    EXPECT_EQ(narrow, (std::vector<std::string>{"", "x", ""}));
}

}  // namespace
