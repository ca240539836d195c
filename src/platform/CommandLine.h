#pragma once
// CommandLine: a Windows command line as an argument vector, and back.
//
// Contract
// - SplitCommandLine() splits text the way the Windows shell splits a
//   process's command line:
//   * Arguments are separated by runs of spaces and tabs outside quotes;
//     spaces and tabs at the end are ignored.
//   * The first argument (the program) has its own rule: a double quote
//     toggles quoting and is dropped, a backslash is always literal, and it
//     ends at the first space or tab outside quotes. A line that begins with
//     a space or tab therefore has an empty first argument.
//   * In every later argument, 2n backslashes before a double quote give n
//     backslashes and the quote toggles quoting; 2n+1 backslashes before a
//     double quote give n backslashes and a literal quote; backslashes not
//     before a quote are literal; inside quotes, two double quotes give one
//     literal quote and quoting goes on.
//   * An empty line gives no arguments (the caller supplies the program).
//   The input is outside text: any content is accepted and every read is
//   bounded by its length.
// - QuoteArgument() returns the form of one argument (not the first) that
//   SplitCommandLine() turns back into exactly that argument; an argument
//   without spaces, tabs or quotes, and not empty, is returned unchanged.
// - Pure functions; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

std::wstring QuoteArgument(std::wstring_view argument);

}  // namespace platform
