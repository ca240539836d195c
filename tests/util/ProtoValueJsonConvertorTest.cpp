/*
 * Tests conversion between wide JSON text, jsoncpp's Json::Value and ProtoValue. ParseJsonText
 * reads text into a ProtoValue, ToJsonText writes the styled layout, and JsonToProtoValue and
 * ProtoValueToJson convert between the two trees directly. Failing calls must leave their target
 * as it was. Parse failures must be logged, which CapturedLog collects.
 */
#include "util/ProtoValueJsonConvertor.h"

#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Type = ProtoValue::Type;

TEST(ProtoValueJsonConvertorTest, ParsesEveryJsonKind)
{
    ProtoValue value;
    // JSON booleans become Integer 1 and 0, while null stays Null.
    ASSERT_TRUE(ParseJsonText(L"{\"a\": [1, 2.5, \"x\", true, null, false, -7]}", value));
    ASSERT_EQ(value.GetType(), Type::Map);
    ASSERT_EQ(value.Size(), 1u);
    const ProtoValue& a = value.Get(L"a");
    ASSERT_EQ(a.Size(), 7u);
    EXPECT_EQ(a[0].GetType(), Type::Integer);
    EXPECT_EQ(a[0].integer(), 1);
    EXPECT_EQ(a[1].GetType(), Type::Real);
    EXPECT_EQ(a[1].real(), 2.5);
    EXPECT_EQ(a[2].string(), L"x");
    EXPECT_EQ(a[3].GetType(), Type::Integer);
    EXPECT_EQ(a[3].integer(), 1);
    EXPECT_EQ(a[4].GetType(), Type::Null);
    EXPECT_EQ(a[5].integer(), 0);
    EXPECT_EQ(a[6].integer(), -7);
}

TEST(ProtoValueJsonConvertorTest, NumbersKeepTheir64Bits)
{
    struct Case {
        const wchar_t* json;
        std::int64_t expected;
    };
    // 9223372036854775808 is 2^63, whose bit pattern as int64 is INT64_MIN. 18446744073709551615
    // is all ones, which is -1.
    const std::vector<Case> cases = {
        {L"9223372036854775807", INT64_MAX},
        {L"-9223372036854775808", INT64_MIN},
        // Unsigned values above the signed range keep their bits.
        {L"9223372036854775808", INT64_MIN},
        {L"18446744073709551615", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.json)));
        ProtoValue value;
        ASSERT_TRUE(ParseJsonText(c.json, value));
        EXPECT_EQ(value.GetType(), Type::Integer);
        EXPECT_EQ(value.integer(), c.expected);
    }
}

TEST(ProtoValueJsonConvertorTest, MembersComeOutInKeyOrderWithTheStyledLayout)
{
    ProtoValue value;
    ASSERT_TRUE(ParseJsonText(L"{\"b\": 1, \"a\": {\"list\": [2, \"t\"]}}", value));
    std::vector<std::wstring> keys;
    // Entries come out sorted by key: "b" comes first in the text but "a" is listed first.
    for (const auto& entry : value.Entries()) {
        keys.push_back(entry.first);
    }
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"a", L"b"}));

    std::wstring text;
    ASSERT_TRUE(ToJsonText(value, text));
    // The layout indents three spaces per level, keeps an array of scalars on one line and ends
    // with a newline.
    EXPECT_EQ(text, L"{\n"
                    L"   \"a\" : {\n"
                    L"      \"list\" : [ 2, \"t\" ]\n"
                    L"   },\n"
                    L"   \"b\" : 1\n"
                    L"}\n");
}

TEST(ProtoValueJsonConvertorTest, TextOutsideAsciiSurvivesBothWays)
{
    // The string mixes CJK, a BMP symbol and a character beyond U+FFFF, so both directions must
    // carry multi-unit code points intact.
    const std::wstring original = L"{\"名称\":\"诺瓦星阵 ✓ \U0001D11E\"}";
    ProtoValue value;
    ASSERT_TRUE(ParseJsonText(original, value));
    EXPECT_EQ(value.Get(L"名称").string(), L"诺瓦星阵 ✓ \U0001D11E");

    std::wstring text;
    ASSERT_TRUE(ToJsonText(value, text));
    ProtoValue again;
    ASSERT_TRUE(ParseJsonText(text, again));
    EXPECT_EQ(again.Get(L"名称").string(), L"诺瓦星阵 ✓ \U0001D11E");
}

TEST(ProtoValueJsonConvertorTest, BinaryHasNoJsonForm)
{
    ProtoValue array;
    array.Append(1);
    // The (bytes, length) constructor makes a Binary value. Inside a container it is written as
    // null.
    array.Append(ProtoValue("\x01\x02", 2));
    array.Append(L"x");
    std::wstring text;
    ASSERT_TRUE(ToJsonText(array, text));
    EXPECT_EQ(text, L"[ 1, null, \"x\" ]\n");

    ProtoValue map;
    map[L"blob"] = ProtoValue("z", 1);
    ASSERT_TRUE(ToJsonText(map, text));
    EXPECT_EQ(text, L"{\n   \"blob\" : null\n}\n");

    CapturedLog log;
    std::wstring untouched = L"untouched";
    // At top level a Binary value cannot be written at all: both calls fail, keep their target and
    // log nothing.
    EXPECT_FALSE(ToJsonText(ProtoValue("z", 1), untouched));
    EXPECT_EQ(untouched, L"untouched");
    Json::Value json(7);
    EXPECT_FALSE(ProtoValueToJson(ProtoValue("z", 1), json));
    EXPECT_EQ(json.asInt(), 7);
    EXPECT_EQ(log.Text(), L"");
}

TEST(ProtoValueJsonConvertorTest, EmptyContainersKeepTheirKind)
{
    struct Case {
        const wchar_t* json;
        Type type;
        const wchar_t* rendered;
    };
    const std::vector<Case> cases = {
        {L"[]", Type::Array, L"[]\n"},
        {L"{}", Type::Map, L"{}\n"},
        {L"null", Type::Null, L"null\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.json)));
        ProtoValue value;
        ASSERT_TRUE(ParseJsonText(c.json, value));
        EXPECT_EQ(value.GetType(), c.type);
        std::wstring text;
        ASSERT_TRUE(ToJsonText(value, text));
        EXPECT_EQ(text, c.rendered);
    }
}

TEST(ProtoValueJsonConvertorTest, CommentsAreAccepted)
{
    ProtoValue value;
    ASSERT_TRUE(ParseJsonText(L"// statistics\n{\"game\": \"QX_mini_downloader\", /* kind */ \"type\": 2}", value));
    EXPECT_EQ(value.Get(L"game").string(), L"QX_mini_downloader");
    EXPECT_EQ(value.Get(L"type").integer(), 2);
}

TEST(ProtoValueJsonConvertorTest, MalformedTextIsLoggedAndLeavesTheTarget)
{
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring loggedData;
    };
    const std::vector<Case> cases = {
        {"empty text", L"", L""},
        {"unterminated object", L"{\"a\": 1", L"{\"a\": 1"},
        {"nesting beyond the reader's limit", std::wstring(5000, L'['), std::wstring(5000, L'[')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh log, so the search below sees only that case's message.
        CapturedLog log;
        ProtoValue target(L"untouched");
        EXPECT_FALSE(ParseJsonText(c.text, target));
        EXPECT_EQ(target.string(), L"untouched");

        const std::wstring logged = log.Text();
        // The logged line must hold the exact failing text after "data:", including the empty text
        // and the 5000 brackets.
        const std::wstring expected = L"解析 AddGameInvite json失败，data:" + c.loggedData + L" error:";
        EXPECT_NE(logged.find(L"[ERRO]"), std::wstring::npos) << logged;
        const std::size_t at = logged.find(expected);
        ASSERT_NE(at, std::wstring::npos) << logged;
        // The reader says why after "error:".
        EXPECT_GT(logged.size(), at + expected.size() + 2);
    }
}

TEST(ProtoValueJsonConvertorTest, JsonValuesConvertDirectly)
{
    Json::Value json(Json::objectValue);
    // An unsigned 64-bit 5 becomes an Integer, and the appended true becomes 1.
    json["n"] = Json::Value(static_cast<Json::UInt64>(5));
    json["list"].append(Json::Value(true));
    ProtoValue value;
    ASSERT_TRUE(JsonToProtoValue(json, value));
    EXPECT_EQ(value.Get(L"n").integer(), 5);
    EXPECT_EQ(value.Get(L"list")[0].integer(), 1);

    // A target of another kind is replaced by the container.
    ProtoValue scalar(3);
    ASSERT_TRUE(JsonToProtoValue(json, scalar));
    // Two entries: "n" and "list". The scalar's old value is gone.
    EXPECT_EQ(scalar.Size(), 2u);

    Json::Value back;
    // Going back, the boolean stays an integer 1; it is not restored to true.
    ASSERT_TRUE(ProtoValueToJson(value, back));
    EXPECT_EQ(back["n"].asInt64(), 5);
    EXPECT_EQ(back["list"][0].asInt64(), 1);
}

}  // namespace
