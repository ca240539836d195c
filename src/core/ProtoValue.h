#pragma once
// ProtoValue: the one dynamic value type of the installer. A value is null,
// a 64-bit integer, a double, a byte string (binary), a wide string, an
// array of values or a map from wide-string keys to values.
//
// Contract
// - The type codes (Type) are stored in the binary form and never change:
//   0 null, 1 integer, 2 real, 3 binary, 4 string, 5 array, 6 map. There is
//   no boolean: true and false are the integers 1 and 0.
// - Ownership is strict: a value owns its payload and its whole subtree;
//   copying copies the tree, nothing is shared. Moving leaves the source
//   null. Assignment copies first and swaps after, so a throw while copying
//   leaves the target unchanged, and a value may be assigned from itself or
//   from one of its own descendants.
// - Map keys are unique, case-sensitive and kept in ascending order of their
//   UTF-16 code units (so the binary form lists them in that order; a
//   character above U+FFFF sorts before U+E000..U+FFFF).
// - Misuse throws ProtoValueException and leaves the value unchanged, with
//   one exception: an index access on a null value has already turned it
//   into an empty array.
//     code 1 "ProtoValue operator[int] out of range": modifying index access
//            (or Append) on a value that is neither null nor an array, or an
//            index above Size();
//     code 2 "ProtoValue operator[string] wrong type": modifying key access
//            on a value that is neither null nor a map;
//     code 3 "ProtoValue::integer wrong type" (real, string): a scalar
//            accessor on a value of another kind that is not null.
//   Nothing else throws, apart from std::bad_alloc.
// - Read-only accessors never modify and never throw for a missing element:
//   they return the shared null, a process-wide null value that is never
//   modified and may be read from any thread.
// - Not synchronised: one thread at a time per value. A value that crosses
//   threads is copied.
//
// References returned by the accessors stay valid until the value (or the
// container holding the element) is modified or destroyed.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

class ProtoValue {
public:
    enum class Type : std::uint8_t {
        Null = 0,
        Integer = 1,
        Real = 2,
        Binary = 3,
        String = 4,
        Array = 5,
        Map = 6,
    };

    // Orders map keys by their UTF-16 code units.
    struct KeyLess {
        using is_transparent = void;
        bool operator()(std::wstring_view a, std::wstring_view b) const;
    };

    using Array = std::vector<ProtoValue>;
    using Map = std::map<std::wstring, ProtoValue, KeyLess>;

    // Null.
    ProtoValue() = default;
    // An empty value of the kind: integer 0, real 0.0, empty binary, string,
    // array or map. A code outside 0..6 gives null.
    explicit ProtoValue(Type type);
    // An integer; any integral argument (bool, char, unsigned 64-bit taken
    // as its two's complement) becomes a 64-bit integer.
    template <std::integral I>
    ProtoValue(I number) : payload_(static_cast<std::int64_t>(number))
    {
    }
    ProtoValue(double number) : payload_(number) {}
    ProtoValue(const std::wstring& text);
    ProtoValue(std::wstring&& text);
    // A string of the characters up to the terminating zero.
    ProtoValue(const wchar_t* text);
    // A string of count characters (zeros included).
    ProtoValue(const wchar_t* text, std::size_t count);
    // Binary: count bytes.
    ProtoValue(const char* bytes, std::size_t count);

    ProtoValue(const ProtoValue& other);
    ProtoValue(ProtoValue&& other) noexcept;
    ProtoValue& operator=(const ProtoValue& other);
    ProtoValue& operator=(ProtoValue&& other) noexcept;
    ~ProtoValue();

    // Releases the payload; the value becomes null.
    void Clear();
    void Swap(ProtoValue& other) noexcept;

    Type GetType() const;
    // Elements of an array, entries of a map, 0 for every other kind.
    std::size_t Size() const;
    // True only when this is a map that holds key.
    bool HasKey(std::wstring_view key) const;

    // Modifying index access. A null value first becomes an empty array.
    // An index below Size() gives that element, an index equal to Size()
    // appends a null element and gives it; anything else throws code 1.
    template <std::integral I>
    ProtoValue& operator[](I index)
    {
        return ElementForWrite(ToIndex(index));
    }
    // Read-only index access: the element, or the shared null.
    template <std::integral I>
    const ProtoValue& operator[](I index) const
    {
        return ElementForRead(ToIndex(index));
    }
    // Modifying key access. A null value first becomes an empty map; a
    // missing key is inserted with a null value. A value of any other kind
    // throws code 2.
    ProtoValue& operator[](std::wstring_view key);
    // Read-only key access: the entry's value, or the shared null.
    const ProtoValue& Get(std::wstring_view key) const;
    // operator[](Size()) = value: a null value becomes a one-element array;
    // a value that is neither null nor an array throws code 1.
    void Append(const ProtoValue& value);
    void Append(ProtoValue&& value);

    // The integer of an integer value; 0 for null; code 3 otherwise. The
    // integer of an integer value may be assigned through the reference;
    // for null the reference is to a per-thread zero that is reset by each
    // call, so a write through it reaches no value.
    std::int64_t& integer();
    const std::int64_t& integer() const;
    // The same for the double of a real value.
    double& real();
    const double& real() const;
    // The text of a string value; empty for null; code 3 otherwise.
    const std::wstring& string() const;

    // The bytes of a binary value; empty for every other kind.
    const std::string& Bytes() const;
    // Iteration: the elements of an array in index order, the entries of a
    // map in key order; empty for every other kind.
    const Array& Items() const;
    const Map& Entries() const;

    // The process-wide shared null.
    static const ProtoValue& SharedNull();

private:
    static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);

    // A negative index maps to kNoIndex, which is never valid.
    template <std::integral I>
    static std::size_t ToIndex(I index)
    {
        if constexpr (std::is_signed_v<I>) {
            if (index < 0) {
                return kNoIndex;
            }
        }
        return static_cast<std::size_t>(index);
    }

    ProtoValue& ElementForWrite(std::size_t index);
    const ProtoValue& ElementForRead(std::size_t index) const;
    Array& ArrayForAppend();

    // Heap payloads are held through unique_ptr so that a value stays small
    // and a move never copies a container.
    std::variant<std::monostate, std::int64_t, double, std::unique_ptr<std::string>,
                 std::unique_ptr<std::wstring>, std::unique_ptr<Array>, std::unique_ptr<Map>>
        payload_;
};
