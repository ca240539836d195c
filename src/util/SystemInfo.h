#pragma once
// SystemInfo: the facts about this machine that the installer reports, and
// the privilege step before ending other processes.
//
// Contract (Linux)
// - GetRealOSVersion(): false; there is no Windows version beneath to ask,
//   and the out values are left as they were.
// - IsServerOS(): false; a Linux desktop is taken as a workstation.
// - GetOSMajorVersion(): the major number of the running kernel (6 for
//   "6.1.0-18-amd64"); 6 when it cannot be read, the answer Windows gives
//   when its version call fails.
// - GetOSName(): the distribution's PRETTY_NAME from os-release, e.g.
//   "Debian GNU/Linux 12 (bookworm)"; empty when os-release cannot be read.
//   (The Windows naming rules live in util/WindowsOsName.h.)
// - GetMacAddress(): the adapter reader's answer (netinfo/AdapterMacReader.h),
//   12 lowercase hexadecimal digits, or empty when no adapter is up with a
//   hardware address. It is computed on the first call and cached for the
//   process; any thread (the first call may come from any thread).
//   The Windows choice of the SNMP reader for old systems has no Linux
//   counterpart: the adapter reader is always used.
// - GetLocalIp(): the first IPv4 address of the host's own name, dotted;
//   empty if none (platform/LocalAddress.h). May ask the name service.
// - EnableDebugPrivilege(): true; a Linux process needs no privilege to
//   end processes of its own user, and may not end others' processes.
// - Any thread.

#include <cstdint>
#include <string>

namespace CommonUtils {

bool GetRealOSVersion(uint32_t& major, uint32_t& minor, uint32_t& servicePackMajor);
bool IsServerOS();
int GetOSMajorVersion();
std::wstring GetOSName();
std::wstring GetMacAddress();
std::string GetLocalIp();
bool EnableDebugPrivilege();

// The kernel major number at the start of a release text ("6.1.0-18-amd64"
// gives 6); `fallback` when the text does not start with one to three
// digits followed by '.' or the end.
int KernelMajorFromRelease(const std::string& release, int fallback);

}  // namespace CommonUtils
