/*
 * Converts between 32-bit wide strings and UTF-8 or UTF-16, one code point at a time. Encoding
 * turns any non-scalar value into U+FFFD before it picks a 1 to 4 byte form. Decoding classifies
 * the lead byte to get the sequence length and the allowed range of the second byte. It stops at
 * the first byte outside that range, so each ill-formed subpart yields one U+FFFD.
 */
#include "platform/Utf.h"

#include <cstdint>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool IsSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

bool IsScalarValue(char32_t c)
{
    return c <= kMaxCodePoint && !IsSurrogate(c);
}

void AppendUtf8(std::string& out, char32_t c)
{
    // Surrogates and values above U+10FFFF have no UTF-8 form, so they are written as U+FFFD, the
    // three bytes EF BF BD.
    if (!IsScalarValue(c)) {
        c = kReplacement;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The valid range of the second byte of a sequence led by `lead`
// (Unicode table 3-7); other continuation bytes are always 0x80-0xBF.
struct LeadInfo {
    int length = 0;  // 0: not a valid lead byte
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
};

LeadInfo ClassifyLead(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (lead == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (lead == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (lead == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (lead == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {};
}

// Decodes one sequence at text[pos]; advances pos past it (or past its
// maximal ill-formed subpart) and returns the code point or U+FFFD.
char32_t DecodeUtf8(std::string_view text, size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    ++pos;
    if (lead < 0x80) {
        return lead;
    }
    const LeadInfo info = ClassifyLead(lead);
    // Stray continuation bytes 80-BF and the leads C0, C1 and F5-FF end up here, and each consumes
    // exactly one byte.
    if (info.length == 0) {
        return kReplacement;
    }
    // Keeps only the payload bits of the lead byte. For length 3 the mask is 0xFF >> 4 = 0x0F, so
    // lead 0xE2 contributes 0x2.
    char32_t value = lead & (0xFF >> (info.length + 1));
    for (int i = 1; i < info.length; ++i) {
        // A sequence cut off by the end of the input also gives one U+FFFD, with pos already past
        // the bytes it consumed.
        if (pos >= text.size()) {
            return kReplacement;
        }
        const auto byte = static_cast<unsigned char>(text[pos]);
        // Only the second byte has a narrowed range. That range rejects overlongs (E0 80..9F),
        // surrogates (ED A0..BF) and values past U+10FFFF (F4 90..BF).
        const unsigned char low = i == 1 ? info.secondLow : 0x80;
        const unsigned char high = i == 1 ? info.secondHigh : 0xBF;
        // pos is not advanced past the bad byte, so the next call starts on it. For example, E2 28
        // decodes to U+FFFD followed by '('.
        if (byte < low || byte > high) {
            return kReplacement;
        }
        value = (value << 6) | (byte & 0x3F);
        ++pos;
    }
    return value;
}

}  // namespace

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        AppendUtf8(out, static_cast<char32_t>(c));
    }
    return out;
}

std::wstring Utf8ToWide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    size_t pos = 0;
    // DecodeUtf8 always advances pos by at least one byte, so this loop ends.
    while (pos < text.size()) {
        out.push_back(static_cast<wchar_t>(DecodeUtf8(text, pos)));
    }
    return out;
}

std::u16string WideToUtf16(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (const wchar_t wc : text) {
        auto c = static_cast<char32_t>(wc);
        if (c > kMaxCodePoint) {
            c = kReplacement;
        }
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
            continue;
        }
        // For example, U+1F600 minus 0x10000 is 0xF600. The high unit is 0xD800 + 0x3D = 0xD83D
        // and the low unit is 0xDC00 + 0x200 = 0xDE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
    return out;
}

std::wstring Utf16ToWide(std::u16string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        // Two units combine only when a high surrogate is followed by a low one. A lone high or
        // low unit falls through and is kept as its own value.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            const char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                               (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            out.push_back(static_cast<wchar_t>(c));
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(unit));
    }
    return out;
}

}  // namespace platform
