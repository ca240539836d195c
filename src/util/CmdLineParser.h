#pragma once
// CmdLineParser: the installer's table-driven command-line parser.
//
// Contract
// - An option is a row of OptionSpec: a one-character short name (also its
//   identifier), a long name, and the minimum and maximum number of values.
//   A table ends at its last row or at a row whose short name is 0 or whose
//   long name is null. The first row has a special role: bare words (not
//   starting with "-" or "/") are looked up as the short name 'n', and every
//   argument starting with "/", as well as "-" and "--" alone, select it.
// - Parse(count, vector) clears the previous result, then reads the
//   arguments from index 1 (from 0 when argument 0 itself starts with "-"
//   or "/"): "--name" selects by long name (exact), "-c..." by the short
//   name c. Values follow an option up to its maximum or the next argument
//   that starts with "-" or "/"; blank arguments are skipped. Values beyond
//   the maximum are read again as the next arguments.
// - Results (GetErrorCode / GetErrorMessage); parsing stops at the first
//   error and options recorded before it stay:
//     0  success, empty message;
//     1  "--%s requires at least %d and at most %d args, yours: %d" - too
//        few values (that option is not recorded);
//     2  "unrecognized option %s" (the argument, cut to 127 characters) -
//        the argument and the following values are recorded under
//        identifier 0;
//     3  "no args were found" - count 0 or no vector.
// - HasOption(id): true when the option occurred at least once.
//   GetOptionValue(id, out): true, with out set to the first value of the
//   first occurrence, when the option occurred with a value; otherwise
//   false and out unchanged.
// - A null entry in the vector reads as an empty argument.
// - One thread per object.

#include <string>
#include <vector>

struct OptionSpec {
    wchar_t shortName = 0;
    const wchar_t* longName = nullptr;
    int minValues = 0;
    int maxValues = 0;
};

// The installer's options: n "none" (0-1 values), h "hide" (0), i "id" (1),
// r "run" (1).
const std::vector<OptionSpec>& InstallerOptionTable();

class CmdLineParser {
public:
    explicit CmdLineParser(std::vector<OptionSpec> table = InstallerOptionTable());
    // Parses the process's own arguments, as main received them (UTF-8).
    CmdLineParser(int argc, const char* const* argv);
    ~CmdLineParser();

    void Parse(int argc, const wchar_t* const* argv);
    bool HasOption(wchar_t id) const;
    bool GetOptionValue(wchar_t id, std::wstring& value) const;
    int GetErrorCode() const { return errorCode_; }
    const std::wstring& GetErrorMessage() const { return errorMessage_; }
    void Clear();

private:
    using Values = std::vector<std::wstring>;
    struct ParsedOption {
        wchar_t id = 0;
        std::vector<Values> occurrences;
    };

    const OptionSpec* FindOption(const std::wstring& argument) const;
    void Record(wchar_t id, Values values);
    void Fail(int code, std::wstring message);

    std::vector<OptionSpec> table_;
    std::vector<ParsedOption> options_;
    int errorCode_ = 0;
    std::wstring errorMessage_;
};
