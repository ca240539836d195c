/*
 * Parses installer command lines against a table of options. FindOption maps each argument to a
 * table row, Parse walks the arguments collecting each option's following values, and Record
 * groups those values per identifier in first-seen order. Parse stops at the first error, setting
 * the code and message through Fail, and the query methods then read whatever options_ holds. Each
 * Parse begins with Clear, so one object can parse several command lines in turn.
 */
#include "util/CmdLineParser.h"

#include <algorithm>

#include "util/StringUtils.h"

namespace {

// A 500-character unrecognized argument is quoted in the error message by its first 127 characters
// only.
constexpr size_t kMaxShownArgument = 127;

bool IsSwitch(const std::wstring& argument)
{
    return !argument.empty() && (argument[0] == L'-' || argument[0] == L'/');
}

bool IsBlank(std::wstring argument)
{
    return StringUtils::Trim(argument).empty();
}

}  // namespace

const std::vector<OptionSpec>& InstallerOptionTable()
{
    static const std::vector<OptionSpec> table = {
        {L'n', L"none", 0, 1},
        {L'h', L"hide", 0, 0},
        {L'i', L"id", 1, 1},
        {L'r', L"run", 1, 1},
    };
    return table;
}

CmdLineParser::CmdLineParser(std::vector<OptionSpec> table)
{
    for (const OptionSpec& row : table) {
        // Rows after the first terminator row are dropped: a table {n, h, {0, ...}, i} keeps only
        // n and h.
        if (row.shortName == 0 || !row.longName) {
            break;
        }
        table_.push_back(row);
    }
}

CmdLineParser::CmdLineParser(int argc, const char* const* argv) : CmdLineParser()
{
    if (argc <= 0 || !argv) {
        Parse(0, nullptr);
        return;
    }
    // All wide strings are built before any pointer is taken, because a later push_back could move
    // the strings and invalidate earlier c_str pointers. Both vectors live until Parse returns,
    // and Parse copies every argument it keeps.
    std::vector<std::wstring> wide;
    for (int i = 0; i < argc; ++i) {
        wide.push_back(StringUtils::Utf8ToWide(argv[i] ? std::string(argv[i]) : std::string()));
    }
    std::vector<const wchar_t*> pointers;
    for (const std::wstring& argument : wide) {
        pointers.push_back(argument.c_str());
    }
    Parse(argc, pointers.data());
}

CmdLineParser::~CmdLineParser()
{
    Clear();
}

void CmdLineParser::Clear()
{
    options_.clear();
    errorCode_ = 0;
    errorMessage_.clear();
}

void CmdLineParser::Fail(int code, std::wstring message)
{
    errorCode_ = code;
    errorMessage_ = std::move(message);
}

const OptionSpec* CmdLineParser::FindOption(const std::wstring& argument) const
{
    if (table_.empty()) {
        return nullptr;
    }
    auto byShort = [this](wchar_t name) -> const OptionSpec* {
        const auto it = std::find_if(table_.begin(), table_.end(), [name](const OptionSpec& s) { return s.shortName == name; });
        return it == table_.end() ? nullptr : &*it;
    };
    // A bare word becomes a value of option 'n'; with no such row it is unrecognized.
    if (!IsSwitch(argument)) {
        return byShort(L'n');
    }
    if (argument[0] == L'/' || argument == L"-" || argument == L"--") {
        return &table_.front();
    }
    // "--id" compares "id" exactly against each long name, while "-id" selects the short name 'i'
    // and ignores the rest.
    if (argument[1] == L'-') {
        const std::wstring name = argument.substr(2);
        const auto it = std::find_if(table_.begin(), table_.end(), [&name](const OptionSpec& s) { return name == s.longName; });
        return it == table_.end() ? nullptr : &*it;
    }
    return byShort(argument[1]);
}

void CmdLineParser::Record(wchar_t id, Values values)
{
    // Repeated options share one entry: "-i a -i b" gives 'i' the occurrences {a} and {b}, and an
    // occurrence may be empty.
    auto it = std::find_if(options_.begin(), options_.end(), [id](const ParsedOption& o) { return o.id == id; });
    if (it == options_.end()) {
        options_.push_back(ParsedOption{id, {}});
        it = options_.end() - 1;
    }
    it->occurrences.push_back(std::move(values));
}

void CmdLineParser::Parse(int argc, const wchar_t* const* argv)
{
    Clear();
    if (argc <= 0 || !argv) {
        Fail(3, L"no args were found");
        return;
    }
    const auto count = static_cast<size_t>(argc);
    auto argumentAt = [argv](size_t i) { return std::wstring(argv[i] ? argv[i] : L""); };

    // Argument 0 is normally the program path and is skipped, unless it already looks like a
    // switch.
    size_t index = IsSwitch(argumentAt(0)) ? 0 : 1;
    while (index < count) {
        const std::wstring argument = argumentAt(index);
        const OptionSpec* option = FindOption(argument);
        if (!option) {
            Fail(2, StringUtils::FormatWide(L"unrecognized option %s", argument.substr(0, kMaxShownArgument)));
            Values values{argument};
            for (++index; index < count && !IsSwitch(argumentAt(index)); ++index) {
                values.push_back(argumentAt(index));
            }
            Record(0, std::move(values));
            return;
        }
        // A switch consumes its own argument but a bare word does not, so the loop below takes the
        // word itself as the value of 'n'.
        const size_t start = index;
        if (IsSwitch(argument)) {
            ++index;
        }
        Values values;
        // Blank arguments advance index without counting toward maxValues: with "--id", " ",
        // "abc", the blank is passed over and "abc" becomes the single value.
        while (index < count && static_cast<int>(values.size()) < option->maxValues && !IsSwitch(argumentAt(index))) {
            std::wstring value = argumentAt(index);
            if (!IsBlank(value)) {
                values.push_back(std::move(value));
            }
            ++index;
        }
        // Example: "--run" as the last argument leaves 0 values against a minimum of 1, so code 1
        // ends parsing and 'r' is not recorded.
        if (static_cast<int>(values.size()) < option->minValues) {
            Fail(1, StringUtils::FormatWide(L"--%s requires at least %d and at most %d args, yours: %d",
                                            option->longName, option->minValues, option->maxValues,
                                            static_cast<int>(values.size())));
            return;
        }
        Record(option->shortName, std::move(values));
        if (index == start) {
            // A bare word that its option could not take as a value (a
            // table whose first row takes none): move on instead of
            // reading it again forever.
            ++index;
        }
    }
}

bool CmdLineParser::HasOption(wchar_t id) const
{
    return std::any_of(options_.begin(), options_.end(), [id](const ParsedOption& o) { return o.id == id; });
}

// "-h" recorded with no values leaves an empty first occurrence, so this returns false while
// HasOption('h') is true.
bool CmdLineParser::GetOptionValue(wchar_t id, std::wstring& value) const
{
    const auto it = std::find_if(options_.begin(), options_.end(), [id](const ParsedOption& o) { return o.id == id; });
    if (it == options_.end() || it->occurrences.empty() || it->occurrences.front().empty()) {
        return false;
    }
    value = it->occurrences.front().front();
    return true;
}
