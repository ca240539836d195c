#pragma once
// Whole-file reads and writes for tests.
//
// Contract
// - ReadFileBytes returns the file's bytes, or an empty string when it
//   cannot be read. WriteFileBytes creates or truncates the file and writes
//   the bytes; it throws std::runtime_error when that fails, so a test never
//   goes on with a fixture that is not there.
// - ReadUtf16LeFile decodes a file of UTF-16LE code units without a
//   byte-order mark (the file logger's output); an odd last byte is ignored.
// - Any thread.

#include <filesystem>
#include <string>
#include <string_view>

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);
std::wstring ReadUtf16LeFile(const std::filesystem::path& path);
