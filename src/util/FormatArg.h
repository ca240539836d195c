#pragma once
// FormatArg: one argument of a printf-style format, wrapped with its type so
// that the formatting engine can check every conversion at run time.
//
// Contract
// - A FormatArg refers to the caller's string arguments (pointer and
//   length); it lives only for the one formatting call that wraps it, while
//   the arguments it refers to are alive.
// - Accepted types: every integer type, bool, enums (their value), float and
//   double, wide strings (const wchar_t*, std::wstring, std::wstring_view),
//   8-bit strings (const char*, std::string, std::string_view), other
//   pointers (for %p) and nullptr. Any other type is a compile error.
// - A character type (char, wchar_t) is an integer: %c prints it as a
//   character, %d as its code.
// - The constructors are implicit on purpose: Format and FormatWide wrap
//   each of their arguments in one.
// - A plain value; any thread.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

class FormatArg {
public:
    enum class Kind { kSigned, kUnsigned, kDouble, kWide, kNarrow, kPointer };

    template <class T>
        requires std::integral<T>
    FormatArg(T value)
    {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::kSigned;
            signed_ = static_cast<int64_t>(value);
        } else {
            kind_ = Kind::kUnsigned;
            unsigned_ = static_cast<uint64_t>(value);
        }
    }

    template <class T>
        requires std::is_enum_v<T>
    FormatArg(T value) : FormatArg(static_cast<std::underlying_type_t<T>>(value))
    {
    }

    template <class T>
        requires std::floating_point<T>
    FormatArg(T value) : kind_(Kind::kDouble), double_(static_cast<double>(value))
    {
    }

    FormatArg(const wchar_t* text) : kind_(Kind::kWide), wide_(text ? text : std::wstring_view()), null_(!text) {}
    FormatArg(const std::wstring& text) : kind_(Kind::kWide), wide_(text) {}
    FormatArg(std::wstring_view text) : kind_(Kind::kWide), wide_(text) {}
    FormatArg(const char* text) : kind_(Kind::kNarrow), narrow_(text ? text : std::string_view()), null_(!text) {}
    FormatArg(const std::string& text) : kind_(Kind::kNarrow), narrow_(text) {}
    FormatArg(std::string_view text) : kind_(Kind::kNarrow), narrow_(text) {}

    template <class T>
    FormatArg(const T* pointer)
        : kind_(Kind::kPointer), unsigned_(reinterpret_cast<uintptr_t>(pointer))
    {
    }
    FormatArg(std::nullptr_t) : kind_(Kind::kPointer) {}

    Kind GetKind() const { return kind_; }
    // The value as a 64-bit integer, whatever the kind (0 for strings).
    uint64_t AsBits() const;
    double AsDouble() const;
    bool IsNull() const { return null_; }
    std::wstring_view Wide() const { return wide_; }
    std::string_view Narrow() const { return narrow_; }

private:
    Kind kind_;
    int64_t signed_ = 0;
    uint64_t unsigned_ = 0;
    double double_ = 0;
    std::wstring_view wide_;
    std::string_view narrow_;
    bool null_ = false;
};
