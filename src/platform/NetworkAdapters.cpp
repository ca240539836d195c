/*
 * Builds the adapter list from a sysfs-style tree: every entry of the root becomes one adapter,
 * filled from four small files read through a 4 KiB bounded reader. A file that is missing or
 * malformed leaves its field at the default instead of failing the adapter. An address is kept
 * only when ParseHardwareAddress accepts it and its byte count equals addr_len. The finished list
 * is sorted by index, with unknown indexes last, then by name.
 */
#include "platform/NetworkAdapters.h"

#include "platform/HexDigit.h"
#include "platform/LastError.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <optional>
#include <system_error>

namespace platform {
namespace {

// Bytes read from each file; anything beyond is cut off, which at worst makes the value fail to
// parse.
constexpr std::size_t kMaxFileBytes = 4096;
constexpr std::size_t kMaxAddressBytes = 32;

std::optional<std::string> ReadSmallFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text(kMaxFileBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // gcount() is the number of bytes actually read, so a file "up\n" yields exactly those three
    // bytes.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::string_view WithoutLineEnd(std::string_view text)
{
    // Only one newline is removed: "up\n\n" becomes "up\n" and does not compare equal to "up".
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    return text;
}

// A decimal number of at most nine digits with an optional line end.
std::optional<int> ParseSmallNumber(std::string_view text)
{
    text = WithoutLineEnd(text);
    // Nine digits keep the value below INT_MAX; the largest, 999999999, cannot overflow int.
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

NetworkAdapter ReadAdapter(const std::filesystem::path& dir)
{
    NetworkAdapter adapter;
    adapter.name = dir.filename().string();
    if (const std::optional<std::string> index = ReadSmallFile(dir / "ifindex")) {
        // A malformed index and a literal "0" both give 0, which means unknown.
        adapter.index = ParseSmallNumber(*index).value_or(0);
    }
    if (const std::optional<std::string> state = ReadSmallFile(dir / "operstate")) {
        adapter.up = WithoutLineEnd(*state) == "up";
    }
    const std::optional<std::string> lengthText = ReadSmallFile(dir / "addr_len");
    const int length = lengthText ? ParseSmallNumber(*lengthText).value_or(0) : 0;
    const std::optional<std::string> addressText = ReadSmallFile(dir / "address");
    std::vector<uint8_t> address;
    // With addr_len 6, the well-formed text "aa:bb:cc" still gives three bytes and is dropped.
    if (length > 0 && addressText && ParseHardwareAddress(*addressText, address) &&
        address.size() == static_cast<std::size_t>(length)) {
        adapter.hardwareAddress = std::move(address);
    }
    return adapter;
}

bool ComesBefore(const NetworkAdapter& a, const NetworkAdapter& b)
{
    // Index 0 maps to INT_MAX, so unknown indexes sort after all known ones; equal keys fall back
    // to the name.
    const int aKey = a.index > 0 ? a.index : INT_MAX;
    const int bKey = b.index > 0 ? b.index : INT_MAX;
    if (aKey != bKey) {
        return aKey < bKey;
    }
    return a.name < b.name;
}

}  // namespace

bool ParseHardwareAddress(std::string_view text, std::vector<uint8_t>& out)
{
    text = WithoutLineEnd(text);
    std::vector<uint8_t> bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        // Every pair after the first must follow a ':', so "aabb" fails at index 2.
        if (!bytes.empty()) {
            if (text[i] != ':') {
                return false;
            }
            ++i;
        }
        // "aa:" fails here with no pair left after the colon; a 33rd pair fails too.
        if (i + 2 > text.size() || bytes.size() == kMaxAddressBytes) {
            return false;
        }
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        i += 2;
    }
    // out changes only on success; an empty text skips the loop and gives an empty address.
    out = std::move(bytes);
    return true;
}

std::vector<NetworkAdapter> ListNetworkAdapters(const std::filesystem::path& root)
{
    std::vector<NetworkAdapter> adapters;
    std::error_code error;
    std::filesystem::directory_iterator it(root, error);
    if (error) {
        SetLastError(error.value());
        return adapters;
    }
    // An error while advancing ends the loop; the adapters read so far are still sorted and
    // returned.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        adapters.push_back(ReadAdapter(it->path()));
    }
    std::sort(adapters.begin(), adapters.end(), ComesBefore);
    return adapters;
}

}  // namespace platform
