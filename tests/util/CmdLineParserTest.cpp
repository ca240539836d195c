#include "util/CmdLineParser.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

void ParseArgs(CmdLineParser& parser, const std::vector<const wchar_t*>& args)
{
    // args.data() is passed straight through, so a null entry in a row reaches the parser as a
    // null argument.
    parser.Parse(static_cast<int>(args.size()), args.data());
}

std::wstring Value(const CmdLineParser& parser, wchar_t id)
{
    std::wstring value = L"<none>";
    parser.GetOptionValue(id, value);
    return value;
}

TEST(CmdLineParser, InstallerOptions)
{
    // Some traced rows. "-i 1 2 3" gives i the value "1", the first bare word "2" becomes n, and
    // "3" changes nothing. With "-i 5 -i 6" the first value stays. A plain "prog" in the first
    // slot sets nothing, while "-h" there counts as an option. "--HIDE" is unknown (code 2)
    // because long names are matched by case. A null entry marks n present without a value and
    // parsing goes on.
    struct Case {
        std::vector<const wchar_t*> args;
        int code;
        std::wstring present;  // identifiers that must be present, the rest absent
        std::wstring n, h, i, r;
    } cases[] = {
        {{L"prog", L"-i", L"123"}, 0, L"i", L"<none>", L"<none>", L"123", L"<none>"},
        {{L"prog", L"--hide"}, 0, L"h", L"<none>", L"<none>", L"<none>", L"<none>"},
        {{L"prog", L"-h", L"x"}, 0, L"hn", L"x", L"<none>", L"<none>", L"<none>"},
        {{L"prog", L"/S"}, 0, L"n", L"<none>", L"<none>", L"<none>", L"<none>"},
        {{L"prog", L"/D", L"C:\\x"}, 0, L"n", L"C:\\x", L"<none>", L"<none>", L"<none>"},
        {{L"prog", L"-i", L"  ", L"7"}, 0, L"i", L"<none>", L"<none>", L"7", L"<none>"},
        {{L"prog"}, 0, L"", L"<none>", L"<none>", L"<none>", L"<none>"},
        {{L"prog", L"--id", L"20", L"-r", L"0", L"-h"}, 0, L"irh", L"<none>", L"<none>", L"20", L"0"},
        {{L"prog", L"-i", L"1", L"2", L"3"}, 0, L"in", L"2", L"<none>", L"1", L"<none>"},
        {{L"-h", L"--run", L"5"}, 0, L"hr", L"<none>", L"<none>", L"<none>", L"5"},
        {{L"prog", L"--", L"v", L"-"}, 0, L"n", L"v", L"<none>", L"<none>", L"<none>"},
        {{L"prog", L"--HIDE"}, 2, L"", L"<none>", L"<none>", L"<none>", L"<none>"},
        {{L"prog", L"-i", L"5", L"-i", L"6"}, 0, L"i", L"<none>", L"<none>", L"5", L"<none>"},
        {{L"prog", nullptr, L"-h"}, 0, L"nh", L"<none>", L"<none>", L"<none>", L"<none>"},
    };
    for (const Case& c : cases) {
        CmdLineParser parser;
        ParseArgs(parser, c.args);
        // Failures are labelled by the argument after the first slot; the null check covers the
        // row whose second entry is nullptr.
        const std::wstring where = c.args.size() > 1 && c.args[1] ? c.args[1] : L"";
        SCOPED_TRACE(std::string(where.begin(), where.end()));
        EXPECT_EQ(parser.GetErrorCode(), c.code);
        for (wchar_t id : {L'n', L'h', L'i', L'r'}) {
            EXPECT_EQ(parser.HasOption(id), c.present.find(id) != std::wstring::npos) << static_cast<char>(id);
        }
        EXPECT_EQ(Value(parser, L'n'), c.n);
        EXPECT_EQ(Value(parser, L'h'), c.h);
        EXPECT_EQ(Value(parser, L'i'), c.i);
        EXPECT_EQ(Value(parser, L'r'), c.r);
    }
}

TEST(CmdLineParser, ErrorsKeepWhatCameBefore)
{
    CmdLineParser parser;
    ParseArgs(parser, {L"prog", L"-h", L"--id"});
    // Code 1 is an option missing its value: the -h parsed before the failure stays, and --id is
    // not recorded.
    EXPECT_EQ(parser.GetErrorCode(), 1);
    EXPECT_EQ(parser.GetErrorMessage(), L"--id requires at least 1 and at most 1 args, yours: 0");
    EXPECT_TRUE(parser.HasOption(L'h'));
    EXPECT_FALSE(parser.HasOption(L'i'));

    // Parsing again resets state, so the earlier -h is gone; parsing also stops at the unknown -z,
    // before this -h. Identifier 0 then holds the offending argument.
    ParseArgs(parser, {L"prog", L"-z", L"a", L"b", L"-h"});
    EXPECT_EQ(parser.GetErrorCode(), 2);
    EXPECT_EQ(parser.GetErrorMessage(), L"unrecognized option -z");
    EXPECT_FALSE(parser.HasOption(L'h'));
    std::wstring value;
    EXPECT_TRUE(parser.GetOptionValue(0, value));
    EXPECT_EQ(value, L"-z");

    const std::wstring longArgument = L"--" + std::wstring(200, L'x');
    ParseArgs(parser, {L"prog", longArgument.c_str()});
    // Only the first 127 characters of the argument are kept in the message.
    EXPECT_EQ(parser.GetErrorMessage(), L"unrecognized option " + longArgument.substr(0, 127));

    parser.Parse(0, nullptr);
    EXPECT_EQ(parser.GetErrorCode(), 3);
    EXPECT_EQ(parser.GetErrorMessage(), L"no args were found");

    parser.Clear();
    EXPECT_EQ(parser.GetErrorCode(), 0);
    EXPECT_EQ(parser.GetErrorMessage(), L"");
    EXPECT_FALSE(parser.HasOption(0));
}

TEST(CmdLineParser, ProcessArgumentsAreTakenAsUtf8)
{
    const char* argv[] = {"nvinstall", "-i", "\xE8\xAF\xBA", "--hide"};
    // Narrow arguments are decoded as UTF-8 into wide strings before parsing.
    CmdLineParser parser(4, argv);
    EXPECT_EQ(parser.GetErrorCode(), 0);
    EXPECT_EQ(Value(parser, L'i'), L"诺");
    EXPECT_TRUE(parser.HasOption(L'h'));
}

TEST(CmdLineParser, TableWithoutValuesForBareWordsStillEnds)
{
    // The all-zero entry ends the table, so the x entry after it is never seen and -x is
    // unrecognized, while the bare word still lands on n.
    CmdLineParser parser({{L'n', L"none", 0, 0}, {L'q', L"quiet", 0, 0}, {0, nullptr, 0, 0}, {L'x', L"extra", 0, 0}});
    ParseArgs(parser, {L"prog", L"word", L"-q", L"-x"});
    EXPECT_EQ(parser.GetErrorCode(), 2);  // the table ended before x
    EXPECT_TRUE(parser.HasOption(L'n'));
    EXPECT_TRUE(parser.HasOption(L'q'));
}

}  // namespace
