/*
 * Converts between the wide strings of a ProtoValue and UTF-16 code units: counting them, writing
 * them little-endian, reading them back and ordering strings by them. Encode from the header is
 * the one place a character is split into units, and both the writer and the comparison cursor use
 * it, so count, bytes and order agree.
 */
#include "core/ProtoValueUtf16.h"

namespace ProtoValueUtf16 {
namespace {

// Hands out the code units of a text one at a time.
class UnitCursor {
public:
    explicit UnitCursor(std::wstring_view text) : text_(text) {}

    // Encodes the next character only when the units of the previous one are used up. count_ and
    // index_ both start at 0, so the first call encodes. It returns false once every character's
    // units were handed out.
    bool Next(char16_t& unit)
    {
        if (index_ == count_) {
            if (position_ == text_.size()) {
                return false;
            }
            count_ = Encode(text_[position_++], units_);
            index_ = 0;
        }
        unit = units_[index_++];
        return true;
    }

private:
    std::wstring_view text_;
    std::size_t position_ = 0;
    char16_t units_[2] = {};
    int count_ = 0;
    int index_ = 0;
};

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

char16_t UnitAt(const unsigned char* bytes, std::size_t index)
{
    return static_cast<char16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

}  // namespace

std::size_t CodeUnitCount(std::wstring_view text)
{
    std::size_t count = 0;
    for (const wchar_t c : text) {
        const auto cp = static_cast<std::uint32_t>(c);
        count += (cp > 0xFFFF && cp <= 0x10FFFF) ? 2 : 1;
    }
    return count;
}

void EncodeLittleEndian(std::wstring_view text, unsigned char* out)
{
    char16_t units[2];
    for (const wchar_t c : text) {
        const int n = Encode(c, units);
        for (int i = 0; i < n; ++i) {
            *out++ = static_cast<unsigned char>(units[i] & 0xFF);
            *out++ = static_cast<unsigned char>(units[i] >> 8);
        }
    }
}

std::wstring DecodeLittleEndian(const unsigned char* bytes, std::size_t unitCount, bool stopAtZero)
{
    std::wstring text;
    text.reserve(unitCount);
    for (std::size_t i = 0; i < unitCount; ++i) {
        const char16_t unit = UnitAt(bytes, i);
        if (stopAtZero && unit == 0) {
            break;
        }
        // Example: units 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high
        // surrogate that is last, or not followed by a low one, falls through and stays a lone
        // unit.
        if (IsHighSurrogate(unit) && i + 1 < unitCount && IsLowSurrogate(UnitAt(bytes, i + 1))) {
            const char16_t low = UnitAt(bytes, ++i);
            text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
            continue;
        }
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

bool Less(std::wstring_view a, std::wstring_view b)
{
    // Equal wchar_t values give equal units, so only the text after the common prefix is encoded.
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common]) {
        ++common;
    }
    UnitCursor left(a.substr(common));
    UnitCursor right(b.substr(common));
    for (;;) {
        char16_t x = 0;
        char16_t y = 0;
        const bool hasLeft = left.Next(x);
        const bool hasRight = right.Next(y);
        // If exactly one side ended, it is the shorter one and sorts first; hasRight true means a
        // ended. If both ended with equal units, wchar_t order separates distinct strings.
        if (!hasLeft || !hasRight) {
            if (hasLeft != hasRight) {
                return hasRight;
            }
            return a < b;
        }
        // Unit order can differ from code point order: U+10000 starts with 0xD800, which is below
        // U+E000's 0xE000, so it sorts first.
        if (x != y) {
            return x < y;
        }
    }
}

}  // namespace ProtoValueUtf16
