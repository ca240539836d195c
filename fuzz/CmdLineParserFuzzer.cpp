// Splits arbitrary bytes at zero bytes into an argument vector (UTF-8, as
// main receives it) and parses it with the installer's option table; checks
// that the result is one of the defined codes and that a found value is one
// of the arguments.

#include "util/CmdLineParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/StringUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back().push_back(static_cast<char>(data[i]));
        }
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    const CmdLineParser parser(static_cast<int>(argv.size()), argv.data());
    const int code = parser.GetErrorCode();
    if (code < 0 || code > 2) {
        std::abort();
    }
    for (const wchar_t id : {L'\0', L'n', L'h', L'i', L'r'}) {
        std::wstring value;
        if (!parser.GetOptionValue(id, value)) {
            continue;
        }
        bool found = false;
        for (const std::string& argument : arguments) {
            found = found || StringUtils::Utf8ToWide(argument) == value;
        }
        if (!found) {
            std::abort();
        }
    }
    return 0;
}
