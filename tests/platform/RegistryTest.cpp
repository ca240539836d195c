/*
 * Tests Registry, which parses the text registry files of a Wine prefix, both through
 * Registry::Open on fixture files copied into a fresh prefix and through the constructor on inline
 * text. The cases cover key lookup that ignores case and outer backslashes, and the 32-bit view
 * that redirects machine Software keys to Wow6432Node on win64 prefixes. They also cover each
 * value form the fixtures contain, and malformed text that must be rejected line by line without
 * losing values read before it.
 */
#include "platform/Registry.h"

#include "support/FileContents.h"
#include "support/ScopedWinePrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using platform::Registry;
using platform::RegistryHive;
using platform::RegistryValue;
using platform::RegistryView;

const std::filesystem::path kWineData = std::filesystem::path(NV_TEST_DATA_DIR) / "wine";

std::string ReadFixture(const char* name)
{
    return ReadFileBytes(kWineData / name);
}

// The user.reg and system.reg that Wine wrote (tests/data/wine/README.txt),
// installed in a fresh prefix.
class RegistryPrefixTest : public ::testing::Test {
protected:
    RegistryPrefixTest()
    {
        // Open finds each hive by its file name inside the prefix, as MissingFilesHoldNoHive shows
        // by removing system.reg.
        std::filesystem::copy_file(kWineData / "user.reg", prefix_.Dir() / "user.reg");
        std::filesystem::copy_file(kWineData / "system.reg", prefix_.Dir() / "system.reg");
    }

    ScopedWinePrefix prefix_;
};

struct ViewCase {
    RegistryHive hive;
    RegistryView view;
    const wchar_t* key;
    std::optional<std::wstring> expected;
};

TEST_F(RegistryPrefixTest, ReadsInstPathFromBothHivesAndViews)
{
    const std::optional<Registry> user = Registry::Open(RegistryHive::CurrentUser);
    const std::optional<Registry> machine = Registry::Open(RegistryHive::LocalMachine);
    ASSERT_TRUE(user && machine);
    EXPECT_TRUE(user->IsWin64());
    EXPECT_TRUE(machine->IsWin64());

    // Keys match regardless of case and of leading or trailing backslashes. The user hive is not
    // redirected, so both views read the same key there. In the machine hive the 32-bit view reads
    // Software\Wow6432Node\X when it exists, falls back to Software\X for the machine-only key,
    // and takes an explicit Wow6432Node path as it is. The native view does not see the
    // Wow6432Node copy.
    const ViewCase cases[] = {
        {RegistryHive::CurrentUser, RegistryView::Bits32, L"Software\\NorvaLauncher",
         L"C:\\Program Files\\诺瓦\\NorvaLauncher.exe"},
        {RegistryHive::CurrentUser, RegistryView::Native, L"SOFTWARE\\norvalauncher",
         L"C:\\Program Files\\诺瓦\\NorvaLauncher.exe"},
        {RegistryHive::CurrentUser, RegistryView::Native, L"Software\\NorvaLauncher\\Sub", L"C:\\Sub"},
        {RegistryHive::LocalMachine, RegistryView::Native, L"SOFTWARE\\NorvaLauncher",
         L"D:\\诺瓦网络\\诺瓦星阵"},
        {RegistryHive::LocalMachine, RegistryView::Bits32, L"SOFTWARE\\NorvaLauncher",
         L"E:\\Wow32\\诺瓦星阵"},
        {RegistryHive::LocalMachine, RegistryView::Bits32, L"\\Software\\NorvaMachineOnly\\",
         L"C:\\Native\\Only"},
        {RegistryHive::LocalMachine, RegistryView::Bits32, L"Software\\NorvaWowOnly", L"C:\\Wow\\Only"},
        {RegistryHive::LocalMachine, RegistryView::Bits32, L"Software\\Wow6432Node\\NorvaWowOnly",
         L"C:\\Wow\\Only"},
        {RegistryHive::LocalMachine, RegistryView::Native, L"Software\\NorvaWowOnly", std::nullopt},
        {RegistryHive::CurrentUser, RegistryView::Bits32, L"Software\\NorvaMachineOnly", std::nullopt},
        {RegistryHive::CurrentUser, RegistryView::Native, L"Software", std::nullopt},
    };
    for (const ViewCase& c : cases) {
        const Registry& registry = c.hive == RegistryHive::CurrentUser ? *user : *machine;
        EXPECT_EQ(registry.ReadString(c.view, c.key, L"InstPath"), c.expected) << c.key;
    }
}

TEST_F(RegistryPrefixTest, MissingFilesHoldNoHive)
{
    std::filesystem::remove(prefix_.Dir() / "system.reg");
    // Without system.reg there is no LocalMachine hive, and the user hive still opens on its own.
    EXPECT_FALSE(Registry::Open(RegistryHive::LocalMachine));
    EXPECT_TRUE(Registry::Open(RegistryHive::CurrentUser));
}

struct ValueCase {
    const wchar_t* key;
    const wchar_t* name;
    uint32_t type;
    std::wstring text;
    std::optional<uint32_t> dword;
};

TEST(RegistryTest, DecodesEveryValueFormWineWrites)
{
    // The constructor takes the file's text directly, so these tests need no prefix.
    const Registry user(ReadFixture("user.reg"), RegistryHive::CurrentUser);
    const wchar_t* const launcher = L"Software\\NorvaLauncher";
    const wchar_t* const escapes = L"Software\\NorvaLauncher\\Escapes";
    const std::wstring controls = std::wstring(L"a\tb\nc\r") + wchar_t{1} + L"7" + wchar_t{2} + L"x" + wchar_t{0x1B};
    // type is the Windows value type number: 1 string, 2 expandable string, 3 binary, 4 DWORD, 6
    // link, 7 multi-string, 11 QWORD. In these cases text is filled only for string types, and
    // dword only for a four-byte type 4. Decoded hex(1) data stops at the first zero, accepts data
    // without a terminator and drops a trailing odd byte, so Odd yields one character.
    const ValueCase cases[] = {
        {launcher, L"", 1, L"default value", std::nullopt},
        {launcher, L"Quoted", 1, L"say \"hi\" \\\\server\\share\\ end", std::nullopt},
        {launcher, L"Emoji", 1, L"Ж€\U0001F600a1", std::nullopt},
        {launcher, L"expand", 2, L"%SystemRoot%\\诺瓦", std::nullopt},
        {launcher, L"Version", 4, L"", 0x12345678},
        {launcher, L"Blob", 3, L"", std::nullopt},
        {escapes, L"Controls", 1, controls, std::nullopt},
        {escapes, L"Embedded", 1, L"a", std::nullopt},
        {escapes, L"NoTerminator", 1, L"AB", std::nullopt},
        {escapes, L"Odd", 1, L"A", std::nullopt},  // hex(1) with an odd byte count
        {escapes, L"Multi", 7, L"", std::nullopt},
        {escapes, L"Qword", 11, L"", std::nullopt},
        {escapes, L"ShortDword", 4, L"", std::nullopt},
        {escapes, L"Brackets[]", 1, L"x]y[", std::nullopt},
        {L"Software\\NorvaLauncher\\Odd]Key[诺瓦", L"Name", 1, L"v", std::nullopt},
    };
    for (const ValueCase& c : cases) {
        const std::optional<RegistryValue> value = user.QueryValue(RegistryView::Native, c.key, c.name);
        ASSERT_TRUE(value) << c.key << " " << c.name;
        EXPECT_EQ(value->type, c.type) << c.name;
        EXPECT_EQ(value->text, c.text) << c.name;
        EXPECT_EQ(value->dword, c.dword) << c.name;
    }
    // ReadDword and ReadString succeed only for their own types. A short DWORD, a string read as a
    // number, and a DWORD or binary value read as text all give nullopt.
    EXPECT_EQ(user.ReadDword(RegistryView::Native, launcher, L"Version"), 0x12345678u);
    EXPECT_FALSE(user.ReadDword(RegistryView::Native, escapes, L"ShortDword"));
    EXPECT_FALSE(user.ReadDword(RegistryView::Native, launcher, L"InstPath"));
    EXPECT_FALSE(user.ReadString(RegistryView::Native, launcher, L"Version"));
    EXPECT_FALSE(user.ReadString(RegistryView::Native, launcher, L"Blob"));
    EXPECT_FALSE(user.QueryValue(RegistryView::Native, launcher, L"Absent"));
}

TEST(RegistryTest, ReadsHexContinuedOverLines)
{
    const Registry machine(ReadFixture("system.reg"), RegistryHive::LocalMachine);
    const std::optional<RegistryValue> link = machine.QueryValue(
        RegistryView::Native, L"Software\\Wow6432Node\\Classes", L"SymbolicLinkValue");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->type, 6u);
    // A key several levels deep whose parts hold braces and dashes must still be found with an
    // ordinary path.
    const std::wstring_view filter =
        L"Software\\Classes\\CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\"
        L"{1B544C20-FD0B-11CE-8C63-00AA0044B51E}";
    EXPECT_EQ(machine.ReadString(RegistryView::Native, filter, L"FriendlyName"), L"AVI Splitter");
    // A trailing backslash continues hex data on the next indented line, so the bytes join to 41
    // 00 42 00 00 00, which decode as UTF-16 "AB". The following value must still be read after
    // the continuation.
    const std::string text = "WINE REGISTRY Version 2\n[K]\n\"S\"=hex(1):41,00,\\\n  42,00,\\\n  00,00\n\"T\"=\"t\"\n";
    const Registry joined(text, RegistryHive::CurrentUser);
    EXPECT_EQ(joined.ReadString(RegistryView::Native, L"K", L"S"), L"AB");
    EXPECT_EQ(joined.ReadString(RegistryView::Native, L"K", L"T"), L"t");
}

struct TextCase {
    const char* what;
    std::string text;
    std::optional<std::wstring> expected;  // value "V" of key Software\K
};

TEST(RegistryTest, ReadsOnlyWellFormedText)
{
    // The signature line comes first. Key names in the file double their backslashes, while
    // lookups use single ones.
    const std::string head = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\n\n";
    // A key line may carry text after its bracket, such as the " 1" here. A value belongs only to
    // the exact key of the section it appears in, and the last valid assignment wins. A malformed
    // line is skipped without erasing the value before it.
    const TextCase cases[] = {
        {"plain", head + "[Software\\\\K] 1\n\"V\"=\"ok\"\n", L"ok"},
        {"CR LF lines", "WINE REGISTRY Version 2\r\n[Software\\\\K] 1\r\n\"V\"=\"ok\"\r\n", L"ok"},
        {"no signature", "[Software\\\\K]\n\"V\"=\"ok\"\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"last assignment wins", head + "[Software\\\\K]\n\"V\"=\"1\"\n[Software\\\\K]\n\"V\"=\"2\"\n", L"2"},
        {"broken later line keeps the value", head + "[Software\\\\K]\n\"V\"=\"1\"\n\"V\"=\"2\n", L"1"},
        {"other key between", head + "[Software\\\\K]\n[Software\\\\L]\n\"V\"=\"no\"\n", std::nullopt},
        {"prefix of the key", head + "[Software\\\\K\\\\Sub]\n\"V\"=\"no\"\n", std::nullopt},
        {"unclosed key", head + "[Software\\\\K\n\"V\"=\"no\"\n", std::nullopt},
        {"unclosed string", head + "[Software\\\\K]\n\"V\"=\"abc\n", std::nullopt},
        {"backslash at the end", head + "[Software\\\\K]\n\"V\"=\"abc\\", std::nullopt},
        {"text after the string", head + "[Software\\\\K]\n\"V\"=\"abc\" x\n", std::nullopt},
        {"no equals sign", head + "[Software\\\\K]\n\"V\" \"abc\"\n", std::nullopt},
        {"unclosed name", head + "[Software\\\\K]\n\"V=\"abc\"\n", std::nullopt},
        {"unknown type", head + "[Software\\\\K]\n\"V\"=qword:1\n", std::nullopt},
        {"bad str type", head + "[Software\\\\K]\n\"V\"=str(2:\"a\"\n", std::nullopt},
        {"bad hex byte", head + "[Software\\\\K]\n\"V\"=hex(1):4g,00\n", std::nullopt},
        {"hex byte too long", head + "[Software\\\\K]\n\"V\"=hex(1):041,00\n", std::nullopt},
        {"empty hex byte", head + "[Software\\\\K]\n\"V\"=hex(1):41,,00\n", std::nullopt},
        {"continuation at the end", head + "[Software\\\\K]\n\"V\"=hex(1):41,\\", std::nullopt},
        {"raw UTF-8", head + "[Software\\\\K]\n\"V\"=\"诺瓦\\\\x\"\n", L"诺瓦\\x"},
        {"octal and hex limits", head + "[Software\\\\K]\n\"V\"=\"\\777\\x10000\\q\"\n", L"\u01FF\u10000q"},
        {"lone surrogate kept", head + "[Software\\\\K]\n\"V\"=\"\\xd800z\"\n",
         std::wstring(1, static_cast<wchar_t>(0xD800)) + L"z"},
        {"escape before UTF-8", head + "[Software\\\\K]\n\"V\"=\"\\瓦\"\n", L"瓦"},
        {"empty hex data", head + "[Software\\\\K]\n\"V\"=hex(1):\n", L""},
    };
    // In the limits case, \777 is the largest three-digit octal, 0x1FF. \x reads at most four hex
    // digits, so \x10000 gives U+1000 followed by 0, and an unknown escape such as \q keeps only
    // the letter.
    for (const TextCase& c : cases) {
        const Registry registry(c.text, RegistryHive::CurrentUser);
        EXPECT_EQ(registry.ReadString(RegistryView::Native, L"Software\\K", L"V"), c.expected) << c.what;
    }
    // A DWORD takes at most eight hex digits, so 123456789 fails, as does an empty value. Blanks
    // after the digits are allowed.
    const std::string dwords = head + "[Software\\\\K]\n\"A\"=dword:123456789\n\"B\"=dword:\n\"C\"=dword:ff \n";
    const Registry registry(dwords, RegistryHive::CurrentUser);
    EXPECT_FALSE(registry.ReadDword(RegistryView::Native, L"Software\\K", L"A"));
    EXPECT_FALSE(registry.ReadDword(RegistryView::Native, L"Software\\K", L"B"));
    EXPECT_EQ(registry.ReadDword(RegistryView::Native, L"Software\\K", L"C"), 0xFFu);
}

TEST(RegistryTest, RedirectsOnlyTheMachineSoftwareKeyOfWin64Prefixes)
{
    const std::string keys =
        "[Software\\\\K]\n\"V\"=\"native\"\n"
        "[Software\\\\Wow6432Node\\\\K]\n\"V\"=\"wow\"\n"
        "[System\\\\K]\n\"V\"=\"system\"\n"
        "[System\\\\Wow6432Node\\\\K]\n\"V\"=\"not redirected\"\n";
    // Only an #arch=win64 line before the first key marks the hive as win64; archInKey places it
    // after the keys and is not win64.
    const std::string win64 = "WINE REGISTRY Version 2\n\n#arch=win64\n\n" + keys;
    const std::string win32 = "WINE REGISTRY Version 2\n\n#arch=win32\n\n" + keys;
    const std::string archInKey = "WINE REGISTRY Version 2\n\n" + keys + "#arch=win64\n";

    const Registry machine64(win64, RegistryHive::LocalMachine);
    // Bits32 redirects Software\K to Software\Wow6432Node\K only in a win64 LocalMachine hive.
    // System keys, the CurrentUser hive and a win32 prefix read the native key.
    EXPECT_EQ(machine64.ReadString(RegistryView::Bits32, L"Software\\K", L"V"), L"wow");
    // The bare Software key has no V in either place, so this lookup gives nullopt.
    EXPECT_EQ(machine64.ReadString(RegistryView::Bits32, L"software", L"V"), std::nullopt);
    EXPECT_EQ(machine64.ReadString(RegistryView::Native, L"Software\\K", L"V"), L"native");
    EXPECT_EQ(machine64.ReadString(RegistryView::Bits32, L"System\\K", L"V"), L"system");
    EXPECT_EQ(Registry(win64, RegistryHive::CurrentUser).ReadString(RegistryView::Bits32, L"Software\\K", L"V"),
              L"native");
    EXPECT_FALSE(Registry(win32, RegistryHive::LocalMachine).IsWin64());
    EXPECT_EQ(Registry(win32, RegistryHive::LocalMachine).ReadString(RegistryView::Bits32, L"Software\\K", L"V"),
              L"native");
    EXPECT_FALSE(Registry(archInKey, RegistryHive::LocalMachine).IsWin64());
}

}  // namespace
