#pragma once
// OpenDescriptors: what this process holds open, read from /proc/self, so
// tests can check that a file was closed or that its descriptor is
// close-on-exec.
//
// Contract
// - DescriptorFlagsOf(path) is the open flags (as in fcntl F_GETFL plus
//   O_CLOEXEC, from /proc/self/fdinfo) of the first descriptor of this
//   process that refers to `path`; nullopt when none does.
// - One thread; reads /proc on every call.

#include <filesystem>
#include <optional>

std::optional<long> DescriptorFlagsOf(const std::filesystem::path& path);
