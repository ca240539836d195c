#pragma once
// HexDigitValue: the value of one hexadecimal digit of outside text.
//
// Contract
// - '0'-'9', 'a'-'f' and 'A'-'F' give 0 to 15; every other byte gives -1.
// - Pure; any thread.

namespace platform {

constexpr int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace platform
