/*
 * Checks that FindOsReleaseValue reads a key from os-release text the way a shell reads an
 * assignment, and that OsPrettyNameFromFile falls back when the key or the file is absent. Each
 * case pairs a text with the decoded PRETTY_NAME, or with nullopt when no valid assignment is
 * found.
 */
#include "platform/OsRelease.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

TEST(OsReleaseTest, DecodesValuesAsTheShellWould)
{
    const struct {
        std::string text;
        std::optional<std::string> value;
    } cases[] = {
        {"NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Fedora Linux 40 (Workstation Edition)'", "Fedora Linux 40 (Workstation Edition)"},
        {"PRETTY_NAME=Arch", "Arch"},
        {"PRETTY_NAME=\"a \\\"b\\\" \\\\ \\$c \\x\"\r\n", "a \"b\" \\ $c \\x"},
        {"PRETTY_NAME='it''s'", "its"},
        {"PRETTY_NAME=a\\ b", "a b"},
        {"PRETTY_NAME=\"诺瓦 Linux\"", "诺瓦 Linux"},
        {"PRETTY_NAME=", ""},
        {"PRETTY_NAME=\"first\"\nPRETTY_NAME=\"second\"", "second"},
        {"PRETTY_NAME=\"good\"\nPRETTY_NAME=\"broken", "good"},
        {"# PRETTY_NAME=\"comment\"\n\n", std::nullopt},
        {"PRETTY_NAMES=\"other key\"", std::nullopt},
        {" PRETTY_NAME=\"indented\"", std::nullopt},
        {"PRETTY_NAME=\"unterminated", std::nullopt},
        {"PRETTY_NAME='unterminated", std::nullopt},
        {"PRETTY_NAME=trailing\\", std::nullopt},
        {"PRETTY_NAME=two words", std::nullopt},
        {"PRETTY_NAME=\"a\" b", std::nullopt},
        {"PRETTY_NAME=\"a\0b\""s, "a\0b"s},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FindOsReleaseValue(c.text, "PRETTY_NAME"), c.value) << c.text;
    }
}

TEST(OsReleaseTest, ReadsThePrettyNameOfAFile)
{
    TempDir dir;
    std::ofstream(dir.Path() / "named") << "ID=x\nPRETTY_NAME=\"诺瓦 OS 1.0\"\n";
    std::ofstream(dir.Path() / "unnamed") << "ID=x\n";
    EXPECT_EQ(platform::OsPrettyNameFromFile(dir.Path() / "named"), L"诺瓦 OS 1.0");
    // A file without PRETTY_NAME gives "Linux", while a file that cannot be read gives an empty
    // string.
    EXPECT_EQ(platform::OsPrettyNameFromFile(dir.Path() / "unnamed"), L"Linux");
    EXPECT_EQ(platform::OsPrettyNameFromFile(dir.Path() / "missing"), L"");
}

}  // namespace
