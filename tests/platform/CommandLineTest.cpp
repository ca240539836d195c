/*
 * Table-driven checks that SplitCommandLine follows the Windows argument rules. The first word,
 * the program, uses simpler rules than later arguments. A round-trip test shows that QuoteArgument
 * output splits back to the original text.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::wstring>;

struct SplitCase {
    const wchar_t* line;
    Args expected;
};

// Each SplitCase becomes its own parameterized run, so a failing line is reported by itself.
class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsLikeWindows)
{
    EXPECT_EQ(platform::SplitCommandLine(GetParam().line), GetParam().expected) << GetParam().line;
}

// In later arguments, backslashes only count before a quote. 2n backslashes and a quote give n
// backslashes plus a toggling quote, while 2n+1 give n plus a literal quote; for example a\\\"b
// becomes a\"b. Inside quotes, a doubled quote yields one literal quote and stays quoted. A
// leading blank yields an empty program name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLineTest,
    testing::Values(
        // The installer's own command lines.
        SplitCase{LR"(D:\诺瓦网络\nvinstaller.exe /S "/unpack=D:\诺瓦网络\诺瓦星阵" /launch=off)",
                  {LR"(D:\诺瓦网络\nvinstaller.exe)", L"/S", LR"(/unpack=D:\诺瓦网络\诺瓦星阵)", L"/launch=off"}},
        SplitCase{LR"(D:\a\NorvaLauncher.exe -i "20" -d)", {LR"(D:\a\NorvaLauncher.exe)", L"-i", L"20", L"-d"}},
        // The program: quotes toggle, backslashes are plain, blanks end it.
        SplitCase{LR"("C:\Program Files\x.exe" a)", {LR"(C:\Program Files\x.exe)", L"a"}},
        SplitCase{LR"(C:\dir\"quoted part"\x.exe b)", {LR"(C:\dir\quoted part\x.exe)", L"b"}},
        SplitCase{LR"("C:\trailing\\" b)", {LR"(C:\trailing\\)", L"b"}},
        SplitCase{LR"("unterminated program)", {L"unterminated program"}},
        SplitCase{L" leading", {L"", L"leading"}},
        SplitCase{L"\tx", {L"", L"x"}},
        // Later arguments: blanks, quotes and backslashes.
        SplitCase{L"p  a\t\tb  ", {L"p", L"a", L"b"}},
        SplitCase{LR"(p "a b" c)", {L"p", L"a b", L"c"}},
        SplitCase{LR"(p a"b c"d)", {L"p", L"ab cd"}},
        SplitCase{LR"(p "")", {L"p", L""}},
        SplitCase{LR"(p "" "")", {L"p", L"", L""}},
        SplitCase{LR"(p a\b\\c)", {L"p", LR"(a\b\\c)"}},
        SplitCase{LR"(p a\\"b c")", {L"p", LR"(a\b c)"}},
        SplitCase{LR"(p a\"b)", {L"p", LR"(a"b)"}},
        SplitCase{LR"(p a\\\"b)", {L"p", LR"(a\"b)"}},
        SplitCase{LR"(p "c:\temp\" x)", {L"p", LR"(c:\temp" x)"}},
        SplitCase{LR"(p "c:\temp\\" x)", {L"p", LR"(c:\temp\)", L"x"}},
        SplitCase{LR"(p "a""b c")", {L"p", LR"(a"b c)"}},
        SplitCase{LR"(p "unterminated arg)", {L"p", L"unterminated arg"}},
        SplitCase{LR"(p trailing\)", {L"p", LR"(trailing\)"}},
        SplitCase{LR"(p \\\)", {L"p", LR"(\\\)"}},
        SplitCase{L"p a\nb", {L"p", L"a\nb"}},
        // Degenerate lines.
        SplitCase{L"", {}},
        SplitCase{L"   ", {L""}},
        SplitCase{L"\"", {L""}}));

TEST(QuoteArgumentTest, SplitsBackToItself)
{
    const Args arguments = {L"plain",       L"",          L"two words",   LR"(C:\Program Files\)",
                            LR"(a"b)",      LR"(a\"b)",   LR"(\\server\)", L"tab\there",
                            LR"(end\\)",    LR"(""")",    L"诺瓦 星阵",    LR"(\)"};
    // The line starts with a program word because arguments are only split by the later-argument
    // rules after it.
    std::wstring line = L"program";
    for (const std::wstring& argument : arguments) {
        line += L" " + platform::QuoteArgument(argument);
    }
    Args expected = {L"program"};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(platform::SplitCommandLine(line), expected) << line;
}

TEST(QuoteArgumentTest, LeavesSimpleArgumentsAlone)
{
    // With no blank or quote the argument is returned as written, backslashes included.
    EXPECT_EQ(platform::QuoteArgument(LR"(/unpack=D:\a\b)"), LR"(/unpack=D:\a\b)");
    EXPECT_EQ(platform::QuoteArgument(L"a b"), L"\"a b\"");
}

}  // namespace
