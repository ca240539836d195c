#pragma once
// FormatEngine: the one printf engine behind StringUtils::FormatWide and
// StringUtils::Format. It implements the Windows printf conventions itself,
// so the result never depends on the C locale.
//
// Contract
// - Wide(format, args) / Narrow(format, args) return the format applied to
//   the arguments, or an empty text when the format is null, when it holds
//   an unknown conversion (including %n), or when it ends inside one.
// - Directives: %[flags][width][.precision][length]conversion.
//   flags - + space # 0; width and precision as digits or * (taken from the
//   next argument; a negative width left-justifies, a negative precision
//   counts as none). Length h hh l ll I64 I32 I z j t L w.
//   Conversions d i u x X o c C s S f F e E g G a A p %.
// - Integer sizes follow Windows: d i u x X o read 32 bits (h 16, hh 8,
//   l 32, I32 32), ll I64 j read 64, and I z t read 64 (the size of a
//   pointer here). The argument is cut to that size, then read as signed
//   (d i) or unsigned: "%u" of -1 is 4294967295.
// - Strings: in a wide format %s is a wide string and %S an 8-bit one; in
//   an 8-bit format the reverse; l or w selects wide, h selects 8-bit.
//   Whatever the argument's own width, it is converted (UTF-8 <-> wide) to
//   the output's; a null pointer prints "(null)". A precision caps the
//   characters taken (in an 8-bit result, never cutting a UTF-8 sequence).
// - %c prints the argument as a character of the format's width: in a
//   wide format its code point, in an 8-bit format its low byte. The other
//   width (%C, or l w h) converts: a wide character becomes its UTF-8
//   form; a byte in a wide format stays itself when ASCII and becomes
//   U+FFFD otherwise (one byte above 0x7F is no whole UTF-8 character).
// - Floating conversions always use "." as the decimal point.
// - %p prints the pointer as 16 uppercase hexadecimal digits.
// - Checked at run time, never undefined: a missing argument prints
//   nothing; a number where a string is expected prints its decimal digits
//   (a pointer its %p form); a string where a number or character is
//   expected prints nothing; an integer for %f prints its value; a
//   floating value for %d prints its integer part (clamped to 64 bits).
// - Pure; any thread.

#include <span>
#include <string>

#include "util/FormatArg.h"

namespace FormatEngine {

std::wstring Wide(const wchar_t* format, std::span<const FormatArg> args);
std::string Narrow(const char* format, std::span<const FormatArg> args);

}  // namespace FormatEngine
