/*
 * Maps the two supported CSIDL numbers to fixed Windows paths; any other number sets
 * kInvalidParameter and returns nullopt.
 */
#include "platform/SpecialFolders.h"

#include "platform/LastError.h"

namespace platform {

std::optional<std::wstring> SpecialFolderPath(int csidl)
{
    switch (csidl) {
    case csidl::kCommonDocuments:
        return L"C:\\users\\Public\\Documents";
    case csidl::kCommonAppData:
        return L"C:\\ProgramData";
    default:
        SetLastError(error::kInvalidParameter);
        return std::nullopt;
    }
}

}  // namespace platform
