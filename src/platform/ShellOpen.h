#pragma once
// ShellOpen: showing a web page in the user's browser, as the Windows shell's
// "open" verb does for a URL.
//
// Contract
// - OpenWebPage(url) starts `xdg-open <url>` (searched in PATH, no shell,
//   the URL one argument) and returns at once with 0, or with an
//   errno-style code: kInvalidParameter when the URL is refused, or the
//   error of starting xdg-open (kFileNotFound when it is not installed).
// - Only http:// and https:// URLs (scheme in any case) with something
//   after the scheme are accepted; a URL holding a space, a control
//   character or an embedded zero is refused. Anything else (file:,
//   javascript:, a path, an option such as "--help") never reaches
//   xdg-open.
// - `started`, when given, receives the xdg-open process, for a caller that
//   wants to wait for it; otherwise it is reaped in the background.
// - Any thread.

#include "platform/Process.h"

#include <string_view>

namespace platform {

int OpenWebPage(std::wstring_view url, Process* started = nullptr);

// true when OpenWebPage() would pass `url` on; false when it refuses it.
bool IsOpenableWebUrl(std::wstring_view url);

}  // namespace platform
