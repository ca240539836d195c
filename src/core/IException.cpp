/*
 * Formats an IException as text, logs it, and records the source position that Throw stamps.
 */
#include "core/IException.h"

#include "logger/Log.h"
#include "util/StringUtils.h"

void IException::ToString(std::wstring& out) const
{
    out = StringUtils::FormatWide(L"[Exception]%s(%d): code:%d errMsg:%s", sourceFile_, sourceLine_,
                                  code_, message_);
}

bool IException::OnReport(const std::wstring&)
{
    return true;
}

bool IException::Report()
{
    std::wstring text;
    ToString(text);
    // The text goes in as an argument, so percent signs in a message are printed literally.
    LOG_ERROR(L"%s", text);
    OnReport(text);
    return true;
}

void IException::SetSourcePosition(const char* file, int line)
{
    // A null file name becomes an empty name.
    sourceFile_ = StringUtils::Utf8ToWide(file ? std::string(file) : std::string());
    sourceLine_ = line;
}
