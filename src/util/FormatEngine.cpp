/*
 * Formats a printf-style format over a span of FormatArg into wide or 8-bit text. Run copies plain
 * characters, turns "%%" into "%", and for each directive lets ParseDirective fill a Directive
 * (flags, width, precision, length, conversion) before Convert hands it to one handler. Handlers
 * take arguments strictly in order through NextArg; integers, pointers, characters and strings are
 * built by hand, floating values through a C-locale snprintf. A format that ends inside a
 * directive or names an unknown conversion makes the whole result empty. A missing argument, or a
 * string where a number is needed, writes nothing for that directive and formatting goes on.
 */
#include "util/FormatEngine.h"

#include <algorithm>
#include <cstdio>
#include <locale.h>
#include <optional>

#include "platform/Utf.h"

namespace FormatEngine {
namespace {

// Widths and precisions beyond this are clamped: no real format asks for
// more, and it keeps a stray "%999999999d" from exhausting memory.
constexpr int kMaxWidth = 1 << 20;

// Length modifiers; IntegerBits maps them to masking widths, and Character reads kLong and kWide
// as a wide character.
enum class Length { kDefault, kChar, kShort, kLong, k64, kPointerSize, kLongDouble, kWide };

struct Directive {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    // -1 means no precision was given.
    int precision = -1;
    Length length = Length::kDefault;
    char conversion = 0;
};

locale_t CLocale()
{
    // Built once on first use and kept; newlocale gives null on failure, and FormatDouble then
    // formats in the thread's current locale.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Formats one floating value with a C-locale snprintf of the directive.
std::string FormatDouble(const Directive& d, double value)
{
    // Rebuilds the directive with "*.*" so width and precision travel as arguments, and drops the
    // length modifier because the value is always a double: "%-8.3Lf" becomes "%-*.*f" with 8 and
    // 3.
    std::string directive = "%";
    if (d.left) {
        directive += '-';
    }
    if (d.plus) {
        directive += '+';
    }
    if (d.space) {
        directive += ' ';
    }
    if (d.alternate) {
        directive += '#';
    }
    if (d.zero) {
        directive += '0';
    }
    directive += "*.*";
    directive += d.conversion;
    const int precision = d.precision < 0 ? 6 : d.precision;

    const locale_t cLocale = CLocale();
    // uselocale switches only the calling thread, so the "C" decimal point never leaks to other
    // threads; the previous locale is restored below.
    const locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
    // The first call measures, the second writes with room for the terminator, which is then
    // trimmed; a non-positive count leaves the result empty.
    const int needed = std::snprintf(nullptr, 0, directive.c_str(), d.width, precision, value);
    std::string out;
    if (needed > 0) {
        out.resize(static_cast<size_t>(needed) + 1);
        std::snprintf(out.data(), out.size(), directive.c_str(), d.width, precision, value);
        out.resize(static_cast<size_t>(needed));
    }
    if (cLocale) {
        uselocale(previous);
    }
    return out;
}

std::string Digits(uint64_t magnitude, unsigned base, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    // The do-while yields "0" for zero; digits come least significant first and are reversed
    // after.
    do {
        out.push_back(digits[magnitude % base]);
        magnitude /= base;
    } while (magnitude != 0);
    std::reverse(out.begin(), out.end());
    return out;
}

int IntegerBits(Length length)
{
    switch (length) {
    case Length::kChar:
        return 8;
    case Length::kShort:
        return 16;
    case Length::k64:
    case Length::kPointerSize:
        return 64;
    case Length::kDefault:
    case Length::kLong:
    case Length::kLongDouble:
    case Length::kWide:
        break;
    }
    // Default, l and the other sizes mask to 32 bits, so "%ld" of 2^32 prints 0.
    return 32;
}

template <class CharT>
class Formatter {
public:
    using String = std::basic_string<CharT>;

    Formatter(const CharT* format, std::span<const FormatArg> args) : format_(format), args_(args) {}

    std::optional<String> Run()
    {
        const CharT* p = format_;
        while (*p != 0) {
            if (*p != '%') {
                out_.push_back(*p++);
                continue;
            }
            ++p;
            if (*p == '%') {
                out_.push_back(*p++);
                continue;
            }
            Directive d;
            if (!ParseDirective(p, d) || !Convert(d)) {
                return std::nullopt;
            }
        }
        return std::move(out_);
    }

private:
    static constexpr bool kWideOutput = std::is_same_v<CharT, wchar_t>;

    // Gives null once every argument is used; '*' counts and conversions share this one cursor.
    const FormatArg* NextArg()
    {
        if (next_ >= args_.size()) {
            return nullptr;
        }
        return &args_[next_++];
    }

    // Reads digits or '*'; returns the number, or nullopt for '*' without a
    // numeric argument.
    std::optional<int> ReadCount(const CharT*& p)
    {
        if (*p == '*') {
            ++p;
            const FormatArg* arg = NextArg();
            // A string for '*' is consumed but gives nullopt, which leaves the width unchanged and
            // turns a precision into none.
            if (!arg || arg->GetKind() == FormatArg::Kind::kWide || arg->GetKind() == FormatArg::Kind::kNarrow) {
                return std::nullopt;
            }
            const auto value = static_cast<int64_t>(arg->AsBits());
            // Clamped to ±kMaxWidth; a negative width becomes a left flag in ParseDirective.
            return static_cast<int>(std::clamp<int64_t>(value, -kMaxWidth, kMaxWidth));
        }
        int value = 0;
        while (*p >= '0' && *p <= '9') {
            // Capped at every step so the int never overflows: "%999999999d" gets width 1048576.
            value = std::min(value * 10 + static_cast<int>(*p - '0'), kMaxWidth);
            ++p;
        }
        return value;
    }

    static void ParseFlags(const CharT*& p, Directive& d)
    {
        // Flags may come in any order and repeat.
        for (;; ++p) {
            switch (*p) {
            case '-':
                d.left = true;
                break;
            case '+':
                d.plus = true;
                break;
            case ' ':
                d.space = true;
                break;
            case '#':
                d.alternate = true;
                break;
            case '0':
                d.zero = true;
                break;
            default:
                return;
            }
        }
    }

    static void ParseLength(const CharT*& p, Directive& d)
    {
        switch (*p) {
        case 'h':
            ++p;
            d.length = Length::kShort;
            if (*p == 'h') {
                ++p;
                d.length = Length::kChar;
            }
            return;
        case 'l':
            ++p;
            d.length = Length::kLong;
            if (*p == 'l') {
                ++p;
                d.length = Length::k64;
            }
            return;
        case 'I':
            ++p;
            d.length = Length::kPointerSize;
            // "I64" is 64-bit, "I32" the default 32-bit, and a bare "I" is pointer-sized.
            if (p[0] == '6' && p[1] == '4') {
                p += 2;
                d.length = Length::k64;
            } else if (p[0] == '3' && p[1] == '2') {
                p += 2;
                d.length = Length::kDefault;
            }
            return;
        case 'j':
            ++p;
            d.length = Length::k64;
            return;
        case 'z':
        case 't':
            ++p;
            d.length = Length::kPointerSize;
            return;
        case 'L':
            ++p;
            d.length = Length::kLongDouble;
            return;
        case 'w':
            ++p;
            d.length = Length::kWide;
            return;
        default:
            return;
        }
    }

    bool ParseDirective(const CharT*& p, Directive& d)
    {
        ParseFlags(p, d);
        const std::optional<int> width = ReadCount(p);
        if (width) {
            d.width = *width;
            // A negative '*' width means left-justified with its magnitude, as in printf.
            if (d.width < 0) {
                d.left = true;
                d.width = -d.width;
            }
        }
        if (*p == '.') {
            ++p;
            const std::optional<int> precision = ReadCount(p);
            // A "." with no digits gives precision 0; a negative or unusable count means no
            // precision.
            d.precision = precision.value_or(-1);
            if (d.precision < 0) {
                d.precision = -1;
            }
        }
        ParseLength(p, d);
        // Ending inside a directive fails the whole format.
        if (*p == 0) {
            return false;
        }
        const CharT c = *p++;
        // The cast to char would keep only the low byte: L'\x0164' would become 'd' and be taken
        // as a conversion.
        if (c > 0x7F) {
            return false;
        }
        d.conversion = static_cast<char>(c);
        return true;
    }

    bool Convert(const Directive& d)
    {
        switch (d.conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            Integer(d, NextArg());
            return true;
        case 'p':
            Pointer(d, NextArg());
            return true;
        case 'c':
        case 'C':
            Character(d, NextArg());
            return true;
        case 's':
        case 'S':
            Text(d, NextArg());
            return true;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            Floating(d, NextArg());
            return true;
        // Any other letter fails the whole format.
        default:
            return false;
        }
    }

    void AppendAscii(std::string_view text)
    {
        // Widens each byte, so it is only given digits, signs, prefixes and C-locale numbers, all
        // ASCII.
        out_.append(text.begin(), text.end());
    }

    void Pad(int count, char fill)
    {
        if (count > 0) {
            out_.append(static_cast<size_t>(count), static_cast<CharT>(fill));
        }
    }

    // Writes prefix + zeros + digits within the directive's width.
    void Justify(const Directive& d, std::string_view prefix, std::string_view digits, bool zeroFill)
    {
        // "%08x" of 255 gives "000000ff"; "%#8x" gives "    0xff"; with '-' the padding goes after
        // and zero fill is ignored.
        const int length = static_cast<int>(prefix.size() + digits.size());
        const int padding = d.width - length;
        if (d.left) {
            AppendAscii(prefix);
            AppendAscii(digits);
            Pad(padding, ' ');
            return;
        }
        if (zeroFill) {
            // Zeros go between the sign or prefix and the digits: "%05d" of -42 gives "-0042".
            AppendAscii(prefix);
            Pad(padding, '0');
            AppendAscii(digits);
            return;
        }
        Pad(padding, ' ');
        AppendAscii(prefix);
        AppendAscii(digits);
    }

    static bool IsString(const FormatArg& arg)
    {
        return arg.GetKind() == FormatArg::Kind::kWide || arg.GetKind() == FormatArg::Kind::kNarrow;
    }

    void Integer(const Directive& d, const FormatArg* arg)
    {
        if (!arg || IsString(*arg)) {
            return;
        }
        const int bits = IntegerBits(d.length);
        uint64_t value = arg->AsBits();
        if (bits < 64) {
            // "%hhd" of 200 keeps 8 bits, sees the top bit set and prints 256 - 200 as "-56".
            value &= (uint64_t{1} << bits) - 1;
        }
        const bool isSigned = d.conversion == 'd' || d.conversion == 'i';
        bool negative = false;
        if (isSigned && bits < 64 && (value >> (bits - 1)) != 0) {
            negative = true;
            value = (uint64_t{1} << bits) - value;
        } else if (isSigned && bits == 64 && static_cast<int64_t>(value) < 0) {
            negative = true;
            // Negates in unsigned arithmetic, so INT64_MIN prints its full magnitude
            // 9223372036854775808.
            value = ~value + 1;
        }
        const unsigned base = d.conversion == 'o' ? 8 : (d.conversion == 'x' || d.conversion == 'X') ? 16 : 10;
        // Precision 0 with value 0 prints no digits, so "%.0d" of 0 gives only padding.
        std::string digits = (d.precision == 0 && value == 0) ? std::string() : Digits(value, base, d.conversion == 'X');
        if (d.precision > static_cast<int>(digits.size())) {
            digits.insert(0, static_cast<size_t>(d.precision) - digits.size(), '0');
        }
        std::string prefix;
        if (negative) {
            prefix = "-";
        } else if (isSigned && d.plus) {
            prefix = "+";
        } else if (isSigned && d.space) {
            prefix = " ";
        }
        // '#' with octal ensures one leading zero: "%#o" of 8 gives "010".
        if (d.alternate && base == 8 && (digits.empty() || digits[0] != '0')) {
            digits.insert(digits.begin(), '0');
        }
        if (d.alternate && base == 16 && value != 0) {
            prefix += d.conversion == 'X' ? "0X" : "0x";
        }
        // An explicit precision disables zero fill: "%05.3d" of 7 gives "  007".
        Justify(d, prefix, digits, d.zero && d.precision < 0);
    }

    void Pointer(const Directive& d, const FormatArg* arg)
    {
        if (!arg || IsString(*arg)) {
            return;
        }
        // Always 16 uppercase hex digits without "0x": 0x1a gives "000000000000001A"; only width
        // and '-' apply.
        std::string digits = Digits(arg->AsBits(), 16, true);
        digits.insert(0, 16 - std::min<size_t>(digits.size(), 16), '0');
        Justify(d, {}, digits, false);
    }

    void Floating(const Directive& d, const FormatArg* arg)
    {
        if (!arg || IsString(*arg)) {
            return;
        }
        AppendAscii(FormatDouble(d, arg->AsDouble()));
    }

    // The argument as text of the output's width, precision applied.
    String TextOf(const Directive& d, const FormatArg& arg)
    {
        // "%s" takes every kind: integers in decimal, doubles as "%g", pointers as hex.
        String text;
        switch (arg.GetKind()) {
        case FormatArg::Kind::kWide:
            // A null string pointer prints "(null)".
            text = arg.IsNull() ? Ascii("(null)") : Convert(arg.Wide());
            break;
        case FormatArg::Kind::kNarrow:
            text = arg.IsNull() ? Ascii("(null)") : Convert(arg.Narrow());
            break;
        case FormatArg::Kind::kSigned:
            text = Ascii(std::to_string(static_cast<int64_t>(arg.AsBits())));
            break;
        case FormatArg::Kind::kUnsigned:
            text = Ascii(std::to_string(arg.AsBits()));
            break;
        case FormatArg::Kind::kDouble: {
            Directive g;
            g.conversion = 'g';
            text = Ascii(FormatDouble(g, arg.AsDouble()));
            break;
        }
        case FormatArg::Kind::kPointer: {
            std::string digits = Digits(arg.AsBits(), 16, true);
            digits.insert(0, 16 - std::min<size_t>(digits.size(), 16), '0');
            text = Ascii(digits);
            break;
        }
        }
        // Precision counts code units of the output: wide characters in wide output, bytes in
        // 8-bit output.
        if (d.precision >= 0 && static_cast<size_t>(d.precision) < text.size()) {
            text.resize(CutPoint(text, static_cast<size_t>(d.precision)));
        }
        return text;
    }

    void Text(const Directive& d, const FormatArg* arg)
    {
        if (!arg) {
            return;
        }
        const String text = TextOf(d, *arg);
        // Width also counts code units, so in 8-bit output each UTF-8 byte takes one column.
        const int padding = d.width - static_cast<int>(text.size());
        if (!d.left) {
            Pad(padding, ' ');
        }
        out_ += text;
        if (d.left) {
            Pad(padding, ' ');
        }
    }

    void Character(const Directive& d, const FormatArg* arg)
    {
        if (!arg || IsString(*arg)) {
            return;
        }
        const uint64_t value = arg->AsBits();
        // Without a length, 'c' matches the output's width and 'C' is the other one; l and w force
        // wide, h forces one byte.
        const bool wideChar = d.length == Length::kLong || d.length == Length::kWide ||
                              (d.length == Length::kDefault && (d.conversion == 'c') == kWideOutput);
        String text;
        if constexpr (kWideOutput) {
            const auto code = wideChar ? static_cast<uint32_t>(value) : static_cast<uint32_t>(value & 0xFF);
            // In wide output a single byte of 0x80 or more is no character on its own and becomes
            // U+FFFD.
            text = wideChar || code < 0x80 ? String(1, static_cast<wchar_t>(code)) : String(1, L'\xFFFD');
        } else {
            // A wide character is encoded to UTF-8; a narrow one is written as its low byte.
            text = wideChar ? platform::WideToUtf8(std::wstring(1, static_cast<wchar_t>(static_cast<uint32_t>(value))))
                            : std::string(1, static_cast<char>(value & 0xFF));
        }
        // The character counts as one column even when its UTF-8 text is longer.
        const int padding = d.width - 1;
        if (!d.left) {
            Pad(padding, ' ');
        }
        out_ += text;
        if (d.left) {
            Pad(padding, ' ');
        }
    }

    static String Ascii(std::string_view text) { return String(text.begin(), text.end()); }

    static String Convert(std::wstring_view text)
    {
        if constexpr (kWideOutput) {
            return String(text);
        } else {
            return platform::WideToUtf8(text);
        }
    }

    static String Convert(std::string_view text)
    {
        if constexpr (kWideOutput) {
            return platform::Utf8ToWide(text);
        } else {
            return String(text);
        }
    }

    // Where to cut `text` to keep at most `limit` characters: in UTF-8, the
    // cut moves back to the start of the sequence it would split.
    static size_t CutPoint(const String& text, size_t limit)
    {
        if constexpr (!kWideOutput) {
            // Steps back over continuation bytes (10xxxxxx): "aé" (61 C3 A9) cut at 2 finds A9 at
            // index 2, moves to 1 and keeps "a".
            while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) {
                --limit;
            }
        }
        return limit;
    }

    const CharT* format_;
    std::span<const FormatArg> args_;
    size_t next_ = 0;
    // Moved out at the end of Run, so a Formatter is used for one Run only.
    String out_;
};

}  // namespace

std::wstring Wide(const wchar_t* format, std::span<const FormatArg> args)
{
    // A null format gives empty text without parsing.
    if (!format) {
        return {};
    }
    // A failed parse discards the partial output and gives empty text.
    return Formatter<wchar_t>(format, args).Run().value_or(std::wstring());
}

std::string Narrow(const char* format, std::span<const FormatArg> args)
{
    if (!format) {
        return {};
    }
    return Formatter<char>(format, args).Run().value_or(std::string());
}

}  // namespace FormatEngine
