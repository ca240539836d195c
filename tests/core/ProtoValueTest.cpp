/*
 * Checks the ProtoValue variant through its public interface. A null value becomes an array or a
 * map on its first non-const indexed or keyed access. Each misuse throws a ProtoValueException
 * with its own code and message. Const reads fall back to one shared null and leave the source
 * unchanged. Further cases cover scalar accessors, map key order by UTF-16 code unit, deep copies,
 * and assignment from a value's own descendants; table-driven cases label each row through
 * SCOPED_TRACE.
 */
#include "core/ProtoValue.h"
#include "core/ProtoValueException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Type = ProtoValue::Type;

// Runs action, which must throw ProtoValueException; returns it.
template <class F>
ProtoValueException CatchMisuse(F&& action)
{
    try {
        action();
    } catch (const ProtoValueException& e) {
        return e;
    }
    // Reached only when action returned normally. The failure is recorded, and an exception with
    // code 0 and an empty message is returned, so the caller's checks on Code and Message also
    // fail visibly.
    ADD_FAILURE() << "no ProtoValueException";
    return ProtoValueException(0, L"");
}

// Collects the keys in the order Entries iterates them, so a test can compare that order against
// an expected vector.
std::vector<std::wstring> KeysOf(const ProtoValue& map)
{
    std::vector<std::wstring> keys;
    for (const auto& entry : map.Entries()) {
        keys.push_back(entry.first);
    }
    return keys;
}

TEST(ProtoValueTest, IndexAccessGrowsANullValueByOneAndRefusesGaps)
{
    ProtoValue value;
    // A bare index on null turns the value into an array and appends one null element. Indexing at
    // exactly Size() grows the array by one.
    value[0];
    ASSERT_EQ(value.GetType(), Type::Array);
    ASSERT_EQ(value.Size(), 1u);
    EXPECT_EQ(value[0].GetType(), Type::Null);

    // Index 1 equals the current size of 1, so this appends. The unsigned overload behaves like
    // the int one.
    value[1u] = 7;
    ASSERT_EQ(value.Size(), 2u);

    // With size 2, index 3 would leave a gap at index 2, so it throws code 1. The checks below
    // show the array did not grow and the exception records a source file and a positive line.
    const ProtoValueException e = CatchMisuse([&] { value[3]; });
    EXPECT_EQ(e.Code(), 1);
    EXPECT_EQ(e.Message(), L"ProtoValue operator[int] out of range");
    EXPECT_NE(e.SourceFile().find(L"ProtoValue.cpp"), std::wstring::npos);
    EXPECT_GT(e.SourceLine(), 0);
    EXPECT_EQ(value.Size(), 2u);
    EXPECT_EQ(value[1].integer(), 7);

    // Negative indices fail with the same out-of-range code and leave the size alone.
    EXPECT_EQ(CatchMisuse([&] { value[-1]; }).Code(), 1);
    EXPECT_EQ(value.Size(), 2u);
}

TEST(ProtoValueTest, FailedIndexAccessOnNullLeavesAnEmptyArray)
{
    ProtoValue value;
    // The null value has already become an array when the range check fails, so an empty array
    // remains.
    EXPECT_EQ(CatchMisuse([&] { value[5]; }).Code(), 1);
    EXPECT_EQ(value.GetType(), Type::Array);
    EXPECT_EQ(value.Size(), 0u);
}

TEST(ProtoValueTest, ContainerAccessOnTheWrongKindThrows)
{
    struct Case {
        const char* name;
        ProtoValue value;
        std::function<void(ProtoValue&)> access;
        int code;
        const wchar_t* message;
    };
    // Append on a non-array reports the same code and message as operator[int]. Keyed access on
    // anything but null or a map reports code 2.
    const std::vector<Case> cases = {
        {"index on integer", ProtoValue(5), [](ProtoValue& v) { v[0]; }, 1,
         L"ProtoValue operator[int] out of range"},
        {"index on map", ProtoValue(Type::Map), [](ProtoValue& v) { v[0]; }, 1,
         L"ProtoValue operator[int] out of range"},
        {"append to string", ProtoValue(L"x"), [](ProtoValue& v) { v.Append(ProtoValue(1)); }, 1,
         L"ProtoValue operator[int] out of range"},
        {"key on integer", ProtoValue(5), [](ProtoValue& v) { v[L"a"]; }, 2,
         L"ProtoValue operator[string] wrong type"},
        {"key on array", ProtoValue(Type::Array), [](ProtoValue& v) { v[L"a"]; }, 2,
         L"ProtoValue operator[string] wrong type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh copy, because access goes through a non-const reference. After the
        // throw the kind must be unchanged and nothing added.
        ProtoValue value = c.value;
        const Type before = value.GetType();
        const ProtoValueException e = CatchMisuse([&] { c.access(value); });
        EXPECT_EQ(e.Code(), c.code);
        EXPECT_EQ(e.Message(), c.message);
        EXPECT_EQ(value.GetType(), before);
        EXPECT_EQ(value.Size(), 0u);
    }
}

TEST(ProtoValueTest, KeyAccessOnNullMakesAMapWithANullEntry)
{
    ProtoValue value;
    // Keyed access on null makes a map and inserts that key with a null value.
    value[L"a"];
    ASSERT_EQ(value.GetType(), Type::Map);
    EXPECT_EQ(value.Size(), 1u);
    EXPECT_TRUE(value.HasKey(L"a"));
    EXPECT_EQ(value.Get(L"a").GetType(), Type::Null);
    // Keys compare case-sensitively, and HasKey on a non-map returns false instead of throwing.
    EXPECT_FALSE(value.HasKey(L"A"));
    EXPECT_FALSE(ProtoValue(L"a").HasKey(L"a"));
}

TEST(ProtoValueTest, ScalarAccessors)
{
    // A null value reads as 0, 0.0 or an empty string through each scalar accessor, without
    // throwing.
    EXPECT_EQ(ProtoValue().integer(), 0);
    EXPECT_EQ(ProtoValue().real(), 0.0);
    EXPECT_EQ(ProtoValue().string(), L"");
    EXPECT_EQ(ProtoValue(-3).integer(), -3);
    // A bool is stored as an integer, so true reads back as 1.
    EXPECT_EQ(ProtoValue(true).integer(), 1);
    EXPECT_EQ(ProtoValue(2.5).real(), 2.5);
    EXPECT_EQ(ProtoValue(L"text").string(), L"text");
    // The length-taking constructors keep embedded NULs: the wide one builds a string, and the
    // narrow one a binary value read through Bytes.
    EXPECT_EQ(ProtoValue(L"a\0b", 3).string(), std::wstring(L"a\0b", 3));
    EXPECT_EQ(ProtoValue("a\0b", 3).Bytes(), std::string("a\0b", 3));

    struct Case {
        const char* name;
        ProtoValue value;
        std::function<void(const ProtoValue&)> read;
        const wchar_t* message;
    };
    // Scalar accessors never convert between kinds. Reading an integer from a real or a string, a
    // real from an integer, or a string from binary or a map all throw code 3.
    const std::vector<Case> cases = {
        {"integer of real", ProtoValue(1.5), [](const ProtoValue& v) { v.integer(); },
         L"ProtoValue::integer wrong type"},
        {"integer of string", ProtoValue(L"1"), [](const ProtoValue& v) { v.integer(); },
         L"ProtoValue::integer wrong type"},
        {"real of integer", ProtoValue(1), [](const ProtoValue& v) { v.real(); }, L"ProtoValue::real wrong type"},
        {"string of binary", ProtoValue("ab", 2), [](const ProtoValue& v) { v.string(); },
         L"ProtoValue::string wrong type"},
        {"string of map", ProtoValue(Type::Map), [](const ProtoValue& v) { v.string(); },
         L"ProtoValue::string wrong type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProtoValueException e = CatchMisuse([&] { c.read(c.value); });
        EXPECT_EQ(e.Code(), 3);
        EXPECT_EQ(e.Message(), c.message);
    }
}

TEST(ProtoValueTest, ScalarsAreAssignableThroughTheirAccessors)
{
    ProtoValue counter(10);
    // On a matching kind the accessors return writable references, so compound assignment updates
    // the value in place.
    counter.integer() += 5;
    EXPECT_EQ(counter.integer(), 15);
    ProtoValue ratio(1.0);
    ratio.real() = 0.25;
    EXPECT_EQ(ratio.real(), 0.25);

    // A write through the accessor of a null value reaches no value.
    ProtoValue empty;
    // Both writes are lost: the type stays null and later reads still give zeros.
    empty.integer() = 99;
    empty.real() = 9.5;
    EXPECT_EQ(empty.GetType(), Type::Null);
    EXPECT_EQ(empty.integer(), 0);
    EXPECT_EQ(empty.real(), 0.0);
    // SharedNull is checked last to show the discarded writes did not land in the shared instance.
    EXPECT_EQ(ProtoValue::SharedNull().integer(), 0);
}

TEST(ProtoValueTest, ReadOnlyAccessReturnsTheSharedNullWithoutChangingTheSource)
{
    ProtoValue map;
    map[L"x"] = 1;
    const ProtoValue& constMap = map;
    // Const lookups of a missing key or an out-of-range index return the address of the single
    // SharedNull. Unlike non-const access, they neither insert nor grow.
    EXPECT_EQ(&constMap.Get(L"missing"), &ProtoValue::SharedNull());
    EXPECT_EQ(&constMap[0], &ProtoValue::SharedNull());
    EXPECT_EQ(map.Size(), 1u);
    EXPECT_FALSE(map.HasKey(L"missing"));

    ProtoValue array;
    array.Append(1);
    const ProtoValue& constArray = array;
    EXPECT_EQ(&constArray[1], &ProtoValue::SharedNull());
    // On a const array, index -1 and a key lookup also yield SharedNull instead of throwing as the
    // non-const overloads do.
    EXPECT_EQ(&constArray[-1], &ProtoValue::SharedNull());
    EXPECT_EQ(&constArray.Get(L"x"), &ProtoValue::SharedNull());
    EXPECT_EQ(constArray[0].integer(), 1);
    EXPECT_EQ(array.Size(), 1u);
    EXPECT_EQ(ProtoValue::SharedNull().GetType(), Type::Null);
}

TEST(ProtoValueTest, ConstructionFromATypeCode)
{
    struct Case {
        Type type;
        Type expected;
    };
    // Each known type code builds an empty value of that kind. The out-of-range code 7 builds a
    // null value.
    const std::vector<Case> cases = {
        {Type::Null, Type::Null},     {Type::Integer, Type::Integer}, {Type::Real, Type::Real},
        {Type::Binary, Type::Binary}, {Type::String, Type::String},   {Type::Array, Type::Array},
        {Type::Map, Type::Map},       {static_cast<Type>(7), Type::Null},
    };
    for (const Case& c : cases) {
        const ProtoValue value(c.type);
        EXPECT_EQ(value.GetType(), c.expected) << static_cast<int>(c.type);
        EXPECT_EQ(value.Size(), 0u);
    }
    // Scalars built from a type code hold zero or empty defaults.
    EXPECT_EQ(ProtoValue(Type::Integer).integer(), 0);
    EXPECT_EQ(ProtoValue(Type::Real).real(), 0.0);
    EXPECT_EQ(ProtoValue(Type::String).string(), L"");
    EXPECT_EQ(ProtoValue(Type::Binary).Bytes(), "");
}

TEST(ProtoValueTest, SizeCountsOnlyElementsAndEntries)
{
    // Size is 0 for integers, strings and binaries whatever their length. It counts only array
    // elements and map entries.
    EXPECT_EQ(ProtoValue(L"four").Size(), 0u);
    EXPECT_EQ(ProtoValue("four", 4).Size(), 0u);
    EXPECT_EQ(ProtoValue(4).Size(), 0u);
    ProtoValue map;
    map[L"a"] = 1;
    map[L"b"] = 2;
    // Reassigning key a replaces its value, so the map keeps two entries rather than three.
    map[L"a"] = 3;
    EXPECT_EQ(map.Size(), 2u);
}

TEST(ProtoValueTest, MapKeysIterateInUtf16CodeUnitOrder)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> inserted;
        std::vector<std::wstring> expected;
    };
    // The first rows show a plain code-unit comparison: uppercase sorts before lowercase, a prefix
    // before its extensions, and the empty key first of all.
    const std::vector<Case> cases = {
        {"case-sensitive ASCII", {L"b", L"a", L"B"}, {L"B", L"a", L"b"}},
        {"prefix first", {L"ab", L"a", L""}, {L"", L"a", L"ab"}},
        // U+10000 is D800 DC00 in UTF-16, so it sorts before U+E000..U+FFFF.
        {"supplementary before the top of the BMP",
         {std::wstring(1, L'\xFFFF'), std::wstring(1, L'\x10000'), std::wstring(1, L'\xE000'), L"z"},
         {L"z", std::wstring(1, L'\x10000'), std::wstring(1, L'\xE000'), std::wstring(1, L'\xFFFF')}},
        // A lone high surrogate is a prefix of the pair that starts with it.
        {"lone surrogate before its pair",
         {std::wstring(1, L'\x10000'), std::wstring(1, L'\xD800')},
         {std::wstring(1, L'\xD800'), std::wstring(1, L'\x10000')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtoValue map;
        for (const std::wstring& key : c.inserted) {
            map[key] = 1;
        }
        EXPECT_EQ(KeysOf(map), c.expected);
    }
}

TEST(ProtoValueTest, CopiesAreDeep)
{
    ProtoValue source;
    source[L"list"].Append(1);
    source[L"list"].Append(L"two");
    source[L"name"] = L"task";

    // Copy construction and copy assignment each have to duplicate the nested array and string.
    // Every change made below through copy or assigned is later checked to be absent from source.
    ProtoValue copy = source;
    copy[L"list"][0] = 100;
    copy[L"list"].Append(3);
    copy[L"name"] = L"other";
    copy[L"extra"] = 1;

    ProtoValue assigned;
    assigned = source;
    assigned[L"list"][1] = L"changed";

    ASSERT_EQ(source.Size(), 2u);
    ASSERT_EQ(source.Get(L"list").Size(), 2u);
    EXPECT_EQ(source.Get(L"list")[0].integer(), 1);
    EXPECT_EQ(source.Get(L"list")[1].string(), L"two");
    EXPECT_EQ(source.Get(L"name").string(), L"task");
    // The copy gained its own third element, while source stayed at two.
    EXPECT_EQ(copy.Get(L"list").Size(), 3u);
}

TEST(ProtoValueTest, AssignmentFromItselfOrADescendantKeepsATreeIntact)
{
    ProtoValue value;
    value[L"a"][L"b"].Append(L"leaf");
    value[L"a"][L"c"] = 2;

    const ProtoValue& alias = value;
    // Assigning from a const alias of itself must leave the tree unchanged.
    value = alias;
    ASSERT_EQ(value.Get(L"a").Size(), 2u);

    // The child lives inside the value being overwritten, so the assignment has to take the
    // child's content before the old tree is discarded. Afterwards value holds b and c directly.
    value = value[L"a"];
    ASSERT_EQ(value.Size(), 2u);
    EXPECT_EQ(value.Get(L"b")[0].string(), L"leaf");

    // Moving out of a descendant works the same way: value becomes the inner array holding the
    // leaf.
    value = std::move(value[L"b"]);
    ASSERT_EQ(value.GetType(), Type::Array);
    EXPECT_EQ(value[0].string(), L"leaf");

    // Appending one of its own elements and then the whole array grows the size from 1 to 2 to 3.
    // The third element is a copy of the two-element array as it was before that append.
    value.Append(value[0]);
    value.Append(value);
    ASSERT_EQ(value.Size(), 3u);
    EXPECT_EQ(value[1].string(), L"leaf");
    EXPECT_EQ(value[2].Size(), 2u);

    // A moved-from value is left null, and Clear also resets a container to null.
    ProtoValue moved = std::move(value);
    EXPECT_EQ(value.GetType(), Type::Null);
    EXPECT_EQ(moved.Size(), 3u);
    moved.Clear();
    EXPECT_EQ(moved.GetType(), Type::Null);
}

}  // namespace
