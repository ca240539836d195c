/*
 * Implements whole-file byte reads and writes, plus a UTF-16LE decoder built on the byte read.
 */
#include "support/FileContents.h"

#include <fstream>
#include <stdexcept>

#include "platform/Utf.h"

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!in || ec) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Shrinking to gcount keeps only the bytes actually read, in case the file got shorter between
    // file_size and read.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes a failed flush show up in the stream state.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::wstring ReadUtf16LeFile(const std::filesystem::path& path)
{
    const std::string bytes = ReadFileBytes(path);
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Each pair of bytes forms one unit with the low byte first; the i + 1 bound drops an odd last
    // byte, so 5 bytes give 2 units.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return platform::Utf16ToWide(units);
}
