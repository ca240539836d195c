#pragma once
// ProtoValueUtf16: how the wide strings of a ProtoValue meet UTF-16, the form
// in which the binary form stores them and in which map keys are ordered.
//
// Contract
// - A wide string holds code points (wchar_t is 32-bit here). A code point
//   above U+FFFF (up to U+10FFFF) is a surrogate pair; any other value up to
//   U+FFFF, a lone surrogate included, is one code unit as it is; a value
//   that is no code point (negative, above U+10FFFF) is written as U+FFFD.
// - Decode is the inverse for every sequence of code units: a high surrogate
//   directly followed by a low one becomes one code point, any other
//   surrogate stays a lone one. So decode(encode(decode(x))) == decode(x).
// - Less orders strings by their code units (lexicographic), which is the
//   order the binary form stores map keys in; strings whose code units are
//   equal (only possible through values that are no code point) are then
//   ordered by their wchar_t values, so distinct strings never compare equal.
// - Pure functions; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ProtoValueUtf16 {

// Writes the code units of one character into units; returns 1 or 2.
inline int Encode(wchar_t character, char16_t (&units)[2])
{
    const auto cp = static_cast<std::uint32_t>(character);
    if (cp <= 0xFFFF) {
        units[0] = static_cast<char16_t>(cp);
        return 1;
    }
    if (cp > 0x10FFFF) {
        units[0] = u'\xFFFD';
        return 1;
    }
    const std::uint32_t v = cp - 0x10000;
    units[0] = static_cast<char16_t>(0xD800 + (v >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    return 2;
}

// The number of code units of text.
std::size_t CodeUnitCount(std::wstring_view text);

// Writes the code units of text, least significant byte first, to out, which
// must hold 2 x CodeUnitCount(text) bytes.
void EncodeLittleEndian(std::wstring_view text, unsigned char* out);

// The text of unitCount code units stored least significant byte first at
// bytes (2 x unitCount bytes). With stopAtZero, the text ends before the
// first zero code unit.
std::wstring DecodeLittleEndian(const unsigned char* bytes, std::size_t unitCount, bool stopAtZero);

// True when a sorts before b by code units (see the contract).
bool Less(std::wstring_view a, std::wstring_view b);

}  // namespace ProtoValueUtf16
