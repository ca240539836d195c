/*
 * Tests IniReader, which answers GetString lookups like the Windows profile functions. Names match
 * case-insensitively, the first matching section and key win, surrounding blanks and one matching
 * pair of quotes are stripped, and results are cut to a buffer size. Readers are built from wide
 * text, from UTF-8 or UTF-16 bytes with or without a byte order mark, or from a file named by a
 * Windows or native path.
 */
#include "platform/IniReader.h"

#include "support/ScopedWinePrefix.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using platform::IniReader;

const std::filesystem::path kIniData = std::filesystem::path(NV_TEST_DATA_DIR) / "ini";

// This buffer size is used wherever cutting is not under test.
constexpr std::size_t kBuffer = 2048;

// A profile text with the shapes the Windows profile functions care about.
const wchar_t kProfile[] =
    L"; a comment line\r\n"
    L"Top=prelude\r\n"
    L"[Install]\r\n"
    L"Url\r\n"
    L";Url=commented out\r\n"
    L"  Url  =  http://a/b.exe  \r\n"
    L"URL=second\r\n"
    L"Size=  \"123\"  \r\n"
    L"Md5='abc'\r\n"
    L"OpenQuote=\"abc\r\n"
    L"LoneQuote=\"\r\n"
    L"Mixed=\"abc'\r\n"
    L"EmptyQuotes=\"\"\r\n"
    L"Empty=\r\n"
    L"Inline=value ; not a comment\r\n"
    L"Equals=a=b=c\r\n"
    L"\t[ Other ] trailing text\n"
    L"Key=other\n"
    L"[Ünïcode Straße]\n"
    L"ключ=значение\n"
    L"[install]\n"
    L"Version=in the second section of the name\n"
    L"[Unclosed\n"
    L"Key=unclosed";

struct LookupCase {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* defaultValue;
    const wchar_t* expected;
};

TEST(IniReaderTest, LooksUpLikeTheProfileFunctions)
{
    const IniReader reader{std::wstring_view(kProfile)};
    // Only a matching pair of double or single quotes is stripped, so an unbalanced or mixed quote
    // stays. A semicolon only starts a comment at the start of a line. Everything after the first
    // '=' is the value. Text after a section's closing bracket is ignored. An unclosed header
    // still names a section.
    const LookupCase cases[] = {
        {L"Install", L"Url", L"", L"http://a/b.exe"},  // key line without "=" and comment skipped
        {L"INSTALL", L"url", L"", L"http://a/b.exe"},  // names ignore case; first entry wins
        {L" Install ", L" Url ", L"", L"http://a/b.exe"},
        {L"Install", L"Size", L"", L"123"},
        {L"Install", L"Md5", L"", L"abc"},
        {L"Install", L"OpenQuote", L"", L"\"abc"},
        {L"Install", L"LoneQuote", L"", L"\""},
        {L"Install", L"Mixed", L"", L"\"abc'"},
        {L"Install", L"EmptyQuotes", L"dflt", L""},
        {L"Install", L"Empty", L"dflt", L""},
        {L"Install", L"Inline", L"", L"value ; not a comment"},
        {L"Install", L"Equals", L"", L"a=b=c"},
        {L"Install", L"Version", L"dflt", L"dflt"},  // a later section of the same name is not read
        {L"Install", L"Missing", L"def \t ", L"def"},
        {L"Missing", L"Url", L"x", L"x"},
        {L"Other", L"Key", L"", L"other"},
        {L"ünïcode strasse", L"ключ", L"no", L"no"},  // ß does not fold to ss
        {L"ÜNÏCODE STRAßE", L"КЛЮЧ", L"", L"значение"},
        {L"", L"Top", L"", L"prelude"},
        {L"Unclosed", L"Key", L"", L"unclosed"},
    };
    for (const LookupCase& c : cases) {
        EXPECT_EQ(reader.GetString(c.section, c.key, c.defaultValue, kBuffer), c.expected)
            << "[" << c.section << "] " << c.key;
    }
}

TEST(IniReaderTest, ValueEndsAtItsFirstZero)
{
    // The zero ends the value before quotes are stripped, so the lone opening quote stays.
    const std::wstring text = std::wstring(L"[S]\nK=\"ab") + L'\0' + L"cd\"\n";
    EXPECT_EQ(IniReader(text).GetString(L"S", L"K", L"", kBuffer), L"\"ab");
}

struct CutCase {
    std::wstring value;
    std::size_t bufferSize;
    std::wstring expected;
};

TEST(IniReaderTest, CutsResultsToTheBuffer)
{
    const std::wstring longValue(3000, L'x');
    // The size counts the terminator, so size n keeps at most n-1 UTF-16 units, and sizes 0 and 1
    // give empty text. With size 3 only two units fit, which would split the emoji's surrogate
    // pair, so only "a" remains.
    const CutCase cases[] = {
        {longValue, 2048, std::wstring(2047, L'x')},
        {longValue, 0, L""},
        {longValue, 1, L""},
        {L"\"12345\"", 6, L"12345"},  // quotes go before the cut
        {L"\"12345\"", 5, L"1234"},
        {L"a\U0001F600", 3, L"a"},  // the emoji takes two UTF-16 units
        {L"a\U0001F600", 4, L"a\U0001F600"},
    };
    for (const CutCase& c : cases) {
        const IniReader reader(L"[S]\nK=" + c.value + L"\n");
        EXPECT_EQ(reader.GetString(L"S", L"K", L"", c.bufferSize), c.expected) << c.bufferSize;
    }
}

TEST(IniReaderTest, CutsTheDefaultAfterDroppingTrailingBlanks)
{
    const IniReader reader(L"[S]\nK=v\n");
    // The default loses trailing blanks before the cut: abcdef with size 5 keeps abcd.
    EXPECT_EQ(reader.GetString(L"S", L"Missing", L"abcdef", 5), L"abcd");
    EXPECT_EQ(reader.GetString(L"S", L"Missing", L"ab  ", 4), L"ab");
    EXPECT_EQ(reader.GetString(L"S", L"Missing", L"\"q\"", kBuffer), L"\"q\"");  // quotes stay
}

TEST(IniReaderTest, DecodesEveryFileEncoding)
{
    for (const char* name : {"manifest-utf8.ini", "manifest-utf16le.ini", "manifest-utf16be.ini"}) {
        // FromFile gives no reader when the file cannot be read.
        const std::optional<IniReader> reader = IniReader::FromFile((kIniData / name).wstring());
        ASSERT_TRUE(reader) << name;
        EXPECT_EQ(reader->GetString(L"Install", L"Url", L"", kBuffer),
                  L"http://127.0.0.2/update2/qx/nvinstaller.exe")
            << name;
        EXPECT_EQ(reader->GetString(L"Install", L"Version", L"", kBuffer), L"3.2.1 诺瓦星阵") << name;
        EXPECT_EQ(reader->GetString(L"Install", L"SSLUrl", L"", kBuffer),
                  L"https://127.0.0.1/nvinstaller.exe")
            << name;
        EXPECT_EQ(reader->GetString(L"Install", L"ThirdCDNMinSpeed", L"0", kBuffer), L"0") << name;
    }
}

TEST(IniReaderTest, SkipsByteOrderMarksAndSurvivesBadBytes)
{
    // A UTF-8 byte order mark is skipped and not taken as part of the first section name.
    EXPECT_EQ(IniReader::FromBytes("\xEF\xBB\xBF[S]\r\nK=v\r\n").GetString(L"S", L"K", L"", kBuffer), L"v");
    EXPECT_EQ(IniReader(L"\uFEFF[S]\nK=v").GetString(L"S", L"K", L"", kBuffer), L"v");
    // Each invalid byte becomes U+FFFD. Here \xFF and the \xC3 lead with no continuation give two,
    // and the next line still parses.
    EXPECT_EQ(IniReader::FromBytes("[S]\nK=a\xFF\xC3z\nL=ok").GetString(L"S", L"K", L"", kBuffer),
              L"a\uFFFD\uFFFDz");
    // These 17 bytes are UTF-16LE with a trailing odd byte. That byte adds nothing to the value.
    const std::string oddUtf16("\xFF\xFE[\0S\0]\0\n\0K\0=\0v\0\x41", 17);
    EXPECT_EQ(IniReader::FromBytes(oddUtf16).GetString(L"S", L"K", L"", kBuffer), L"v");
}

TEST(IniReaderTest, ReadsFilesByWindowsAndNativePath)
{
    ScopedWinePrefix prefix;
    const std::filesystem::path programData = prefix.DriveC() / "ProgramData";
    std::filesystem::create_directories(programData);
    std::filesystem::copy_file(kIniData / "NorvaLaucher.ini", programData / "NorvaLaucher.ini");
    const wchar_t* const expected = L"C:\\Program Files\\诺瓦\\NorvaLauncher.exe";

    // The Windows path is resolved through the prefix's C: drive.
    EXPECT_EQ(IniReader::GetPrivateProfileString(L"Norva.com-Launcher", L"InstallPath", L"", kBuffer,
                                                 L"C:\\ProgramData\\NorvaLaucher.ini"),
              expected);
    EXPECT_EQ(IniReader::GetPrivateProfileString(L"norva.com-launcher", L"installpath", L"", kBuffer,
                                                 (programData / "NorvaLaucher.ini").wstring()),
              expected);
    // A missing file, a bare relative name, a folder and an empty path all give the default, with
    // its trailing blank dropped.
    for (const wchar_t* unreadable :
         {L"C:\\ProgramData\\Missing.ini", L"NorvaLaucher.ini", L"C:\\ProgramData", L""}) {
        EXPECT_EQ(IniReader::GetPrivateProfileString(L"Norva.com-Launcher", L"InstallPath", L"none ",
                                                     kBuffer, unreadable),
                  L"none")
            << unreadable;
    }
}

TEST(IniReaderTest, RefusesFilesAboveTheLimit)
{
    TempDir dir;
    const std::filesystem::path path = dir.Path() / "big.ini";
    {
        std::ofstream out(path, std::ios::binary);
        out << "[S]\nK=v\n";
        // The 8-byte header plus kMaxFileBytes of filler puts the file just over the limit.
        out << std::string(IniReader::kMaxFileBytes, ';');
    }
    EXPECT_FALSE(IniReader::FromFile(path.wstring()));
}

}  // namespace
