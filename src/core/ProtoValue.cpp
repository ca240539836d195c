/*
 * Implements ProtoValue over a variant whose alternative index equals the Type code, with heap
 * payloads behind unique_ptr. Modifying accessors turn a null value into the needed container and
 * throw ProtoValueException for other kinds. Read-only accessors fall back to the static empties
 * and the shared null, so they can return references without allocating. Assignment builds a
 * complete new value before swapping it in.
 */
#include "core/ProtoValue.h"

#include "core/ProtoValueException.h"
#include "core/ProtoValueUtf16.h"

namespace {

// These static empties give read-only accessors something to reference when the value holds a
// different kind.
const std::string kEmptyBytes;
const std::wstring kEmptyText;
const ProtoValue::Array kEmptyArray;
const ProtoValue::Map kEmptyMap;
const std::int64_t kZeroInteger = 0;
const double kZeroReal = 0.0;

// Marked noreturn so that ElementForWrite may end in this call without a return statement.
[[noreturn]] void ThrowIndexOutOfRange()
{
    IException::Throw<ProtoValueException>(1, L"ProtoValue operator[int] out of range");
}

}  // namespace

// The comparator is transparent, so find and lower_bound take a wstring_view without building a
// std::wstring.
bool ProtoValue::KeyLess::operator()(std::wstring_view a, std::wstring_view b) const
{
    return ProtoValueUtf16::Less(a, b);
}

ProtoValue::ProtoValue(Type type)
{
    // A code outside 0..6 matches no case and leaves the default null.
    switch (type) {
    case Type::Null:
        break;
    case Type::Integer:
        payload_ = std::int64_t{0};
        break;
    case Type::Real:
        payload_ = 0.0;
        break;
    case Type::Binary:
        payload_ = std::make_unique<std::string>();
        break;
    case Type::String:
        payload_ = std::make_unique<std::wstring>();
        break;
    case Type::Array:
        payload_ = std::make_unique<Array>();
        break;
    case Type::Map:
        payload_ = std::make_unique<Map>();
        break;
    }
}

ProtoValue::ProtoValue(const std::wstring& text) : payload_(std::make_unique<std::wstring>(text)) {}

ProtoValue::ProtoValue(std::wstring&& text) : payload_(std::make_unique<std::wstring>(std::move(text))) {}

ProtoValue::ProtoValue(const wchar_t* text)
    : payload_(std::make_unique<std::wstring>(text ? std::wstring(text) : std::wstring()))
{
}

ProtoValue::ProtoValue(const wchar_t* text, std::size_t count)
    : payload_(std::make_unique<std::wstring>(text && count ? std::wstring(text, count) : std::wstring()))
{
}

ProtoValue::ProtoValue(const char* bytes, std::size_t count)
    : payload_(std::make_unique<std::string>(bytes && count ? std::string(bytes, count) : std::string()))
{
}

ProtoValue::ProtoValue(const ProtoValue& other)
{
    std::visit(
        [this](const auto& held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, std::int64_t> ||
                          std::is_same_v<T, double>) {
                payload_ = held;
            } else {
                // Heap alternatives get a new object copied from the held one; copying an array or
                // map recurses through this constructor, which duplicates the whole tree.
                payload_ = std::make_unique<typename T::element_type>(*held);
            }
        },
        other.payload_);
}

ProtoValue::ProtoValue(ProtoValue&& other) noexcept : payload_(std::move(other.payload_))
{
    // A moved-from unique_ptr would leave the source claiming its old kind with no payload, so the
    // source is reset to null.
    other.payload_ = std::monostate{};
}

ProtoValue& ProtoValue::operator=(const ProtoValue& other)
{
    // The copy is complete before the swap releases the old payload, so assigning from one of this
    // value's descendants still works.
    ProtoValue copy(other);
    Swap(copy);
    return *this;
}

ProtoValue& ProtoValue::operator=(ProtoValue&& other) noexcept
{
    // Taking the source into a local first detaches it from this tree, so a child of this value
    // can be moved in before the old payload is destroyed with taken.
    ProtoValue taken(std::move(other));
    Swap(taken);
    return *this;
}

ProtoValue::~ProtoValue() = default;

void ProtoValue::Clear()
{
    ProtoValue released;
    Swap(released);
}

void ProtoValue::Swap(ProtoValue& other) noexcept
{
    payload_.swap(other.payload_);
}

ProtoValue::Type ProtoValue::GetType() const
{
    // Stays correct only while the variant alternatives keep the order of the Type codes.
    return static_cast<Type>(payload_.index());
}

std::size_t ProtoValue::Size() const
{
    if (const auto* array = std::get_if<std::unique_ptr<Array>>(&payload_)) {
        return (*array)->size();
    }
    if (const auto* map = std::get_if<std::unique_ptr<Map>>(&payload_)) {
        return (*map)->size();
    }
    return 0;
}

bool ProtoValue::HasKey(std::wstring_view key) const
{
    const auto* map = std::get_if<std::unique_ptr<Map>>(&payload_);
    return map && (*map)->find(key) != (*map)->end();
}

ProtoValue::Array& ProtoValue::ArrayForAppend()
{
    // A null value becomes an empty array before the type check, so an index that throws in
    // ElementForWrite still leaves an empty array behind.
    if (GetType() == Type::Null) {
        payload_ = std::make_unique<Array>();
    }
    auto* array = std::get_if<std::unique_ptr<Array>>(&payload_);
    if (!array) {
        ThrowIndexOutOfRange();
    }
    return **array;
}

ProtoValue& ProtoValue::ElementForWrite(std::size_t index)
{
    Array& array = ArrayForAppend();
    if (index < array.size()) {
        return array[index];
    }
    // On a three-element array, index 3 appends a null element; index 4 throws, and so does a
    // negative index mapped to kNoIndex.
    if (index == array.size()) {
        return array.emplace_back();
    }
    ThrowIndexOutOfRange();
}

const ProtoValue& ProtoValue::ElementForRead(std::size_t index) const
{
    const Array& array = Items();
    // Items gives an empty array for any other kind, so indexing a non-array reads the shared
    // null.
    return index < array.size() ? array[index] : SharedNull();
}

ProtoValue& ProtoValue::operator[](std::wstring_view key)
{
    if (GetType() == Type::Null) {
        payload_ = std::make_unique<Map>();
    }
    auto* map = std::get_if<std::unique_ptr<Map>>(&payload_);
    if (!map) {
        IException::Throw<ProtoValueException>(2, L"ProtoValue operator[string] wrong type");
    }
    // lower_bound finds the key or its insertion point, so emplace_hint inserts without a second
    // search; a std::wstring is built only for a new key.
    auto place = (*map)->lower_bound(key);
    if (place != (*map)->end() && place->first == key) {
        return place->second;
    }
    return (*map)->emplace_hint(place, std::wstring(key), ProtoValue())->second;
}

const ProtoValue& ProtoValue::Get(std::wstring_view key) const
{
    const Map& map = Entries();
    const auto found = map.find(key);
    return found != map.end() ? found->second : SharedNull();
}

void ProtoValue::Append(const ProtoValue& value)
{
    // The copy is made before ArrayForAppend changes anything, so a value can append itself or one
    // of its own elements even if push_back reallocates.
    ProtoValue copy(value);
    Append(std::move(copy));
}

void ProtoValue::Append(ProtoValue&& value)
{
    ArrayForAppend().push_back(std::move(value));
}

std::int64_t& ProtoValue::integer()
{
    if (auto* number = std::get_if<std::int64_t>(&payload_)) {
        return *number;
    }
    if (GetType() != Type::Null) {
        IException::Throw<ProtoValueException>(3, L"ProtoValue::integer wrong type");
    }
    // The scratch is thread_local, so threads working on different null values do not share it.
    thread_local std::int64_t scratch = 0;
    scratch = 0;
    return scratch;
}

const std::int64_t& ProtoValue::integer() const
{
    if (const auto* number = std::get_if<std::int64_t>(&payload_)) {
        return *number;
    }
    if (GetType() != Type::Null) {
        IException::Throw<ProtoValueException>(3, L"ProtoValue::integer wrong type");
    }
    return kZeroInteger;
}

double& ProtoValue::real()
{
    if (auto* number = std::get_if<double>(&payload_)) {
        return *number;
    }
    if (GetType() != Type::Null) {
        IException::Throw<ProtoValueException>(3, L"ProtoValue::real wrong type");
    }
    thread_local double scratch = 0.0;
    scratch = 0.0;
    return scratch;
}

const double& ProtoValue::real() const
{
    if (const auto* number = std::get_if<double>(&payload_)) {
        return *number;
    }
    if (GetType() != Type::Null) {
        IException::Throw<ProtoValueException>(3, L"ProtoValue::real wrong type");
    }
    return kZeroReal;
}

const std::wstring& ProtoValue::string() const
{
    if (const auto* text = std::get_if<std::unique_ptr<std::wstring>>(&payload_)) {
        return **text;
    }
    if (GetType() != Type::Null) {
        IException::Throw<ProtoValueException>(3, L"ProtoValue::string wrong type");
    }
    return kEmptyText;
}

const std::string& ProtoValue::Bytes() const
{
    // Unlike the scalar accessors, Bytes, Items and Entries never throw; any other kind yields a
    // static empty.
    const auto* bytes = std::get_if<std::unique_ptr<std::string>>(&payload_);
    return bytes ? **bytes : kEmptyBytes;
}

const ProtoValue::Array& ProtoValue::Items() const
{
    const auto* array = std::get_if<std::unique_ptr<Array>>(&payload_);
    return array ? **array : kEmptyArray;
}

const ProtoValue::Map& ProtoValue::Entries() const
{
    const auto* map = std::get_if<std::unique_ptr<Map>>(&payload_);
    return map ? **map : kEmptyMap;
}

const ProtoValue& ProtoValue::SharedNull()
{
    // A function-local static is initialised once, even when the first calls are concurrent.
    static const ProtoValue shared;
    return shared;
}
