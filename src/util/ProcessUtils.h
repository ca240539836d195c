#pragma once
// ProcessUtils: starting a program without waiting, and finding or ending
// the processes of an installation.
//
// Contract
// - RunProgram(record, applicationPath, commandLine) starts a program as
//   platform::Process::Start() does (Windows command line split without a
//   shell; a Windows program through wine; no descriptors but 0 to 2
//   inherited; the environment and working directory inherited) and does
//   not wait. 0 on success, when `record` (optional) receives the process
//   id and the id of its first thread (the same number on Linux); else an
//   errno-style code (kFileNotFound for a missing program). The process
//   handle is closed before returning; the child is reaped when it ends.
// - FindProcessByPath(prefix) returns the id of the first process, in
//   ascending id order and other than this one, whose executable's Windows
//   path begins with `prefix` compared without regard to case over the
//   prefix's length; 0 when there is none. Processes whose executable
//   cannot be read (another user's, zombies, kernel threads) are not
//   looked at. An empty prefix names no folder and matches nothing.
// - KillProcessesByName(name) looks at every process whose executable can
//   be read, this one included, and counts those whose executable's file
//   name equals `name` exactly (case-sensitive). Each counted process is
//   opened for termination and sent SIGKILL; one that cannot be opened
//   (it has gone, or belongs to another user) is logged as
//   "OpenProcess Error!". Returns the count, ended or not. It does not
//   wait for the processes to end.
// - Any thread.

#include <cstdint>
#include <string>

namespace CommonUtils {

struct ProcessRecord {
    uint32_t processId = 0;
    uint32_t threadId = 0;
};

int RunProgram(ProcessRecord* record, const std::wstring& applicationPath, const std::wstring& commandLine);
uint32_t FindProcessByPath(const std::wstring& prefix);
int KillProcessesByName(const std::wstring& name);

}  // namespace CommonUtils
