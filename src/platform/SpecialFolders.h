#pragma once
// SpecialFolders: the shell folders the installer asks for, by their CSIDL
// number, as Wine places them in a prefix.
//
// Contract
// - SpecialFolderPath(kCommonDocuments) is "C:\users\Public\Documents",
//   SpecialFolderPath(kCommonAppData) is "C:\ProgramData": Windows paths,
//   whether or not the folders exist yet (nothing is created).
// - Any other number: nullopt, with kInvalidParameter in the last error.
// - Pure; any thread.

#include <optional>
#include <string>

namespace platform {

namespace csidl {
constexpr int kCommonAppData = 0x23;    // CSIDL_COMMON_APPDATA
constexpr int kCommonDocuments = 0x2e;  // CSIDL_COMMON_DOCUMENTS
}  // namespace csidl

std::optional<std::wstring> SpecialFolderPath(int csidl);

}  // namespace platform
