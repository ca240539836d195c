#pragma once
// NetworkAdapters: the kernel's list of network interfaces, each with its
// state and hardware address, as the Windows adapter list gives them.
//
// Contract
// - ListNetworkAdapters(root) reads <root>/<name>/ for every entry of root
//   (/sys/class/net by default): "ifindex", "operstate", "addr_len" and
//   "address". The list is in a stable order: by interface index, then by
//   name; an entry whose index cannot be read sorts last.
// - An adapter is up when its operstate reads "up" (an interface whose
//   state the driver does not know, such as the loopback, reads "unknown"
//   and counts as not up).
// - hardwareAddress holds the address bytes; it is empty when the
//   interface has none (a tunnel: addr_len 0) or when "address" is not a
//   well-formed list of addr_len hexadecimal byte pairs separated by ':'
//   (addr_len is at most 32, the kernel's limit).
// - Every file is outside input: at most 4 KiB of each is read, and
//   nothing is trusted without its bound being checked. An unreadable root
//   gives an empty list (last error set).
// - ParseHardwareAddress() is the decoder of one "address" text: true and
//   the bytes when the text (with an optional final line end) is byte
//   pairs separated by ':'; an empty text is an empty address; false for
//   anything else.
// - Reads the file system only; any thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct NetworkAdapter {
    std::string name;
    int index = 0;                          // 0 when unknown
    bool up = false;
    std::vector<uint8_t> hardwareAddress;   // empty: none
};

std::vector<NetworkAdapter> ListNetworkAdapters(const std::filesystem::path& root = "/sys/class/net");
bool ParseHardwareAddress(std::string_view text, std::vector<uint8_t>& out);

}  // namespace platform
