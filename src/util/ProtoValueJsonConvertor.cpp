/*
 * Converts between jsoncpp values and ProtoValue by recursion. JsonToProtoValue maps scalars
 * directly and hands arrays and objects to FillArray and FillMap, which call it again for each
 * element. ProtoValueToJson walks arrays and maps through NestedToJson. ParseJsonText and
 * ToJsonText wrap these with parsing and styled writing, converting wide strings to and from UTF-8
 * at each boundary.
 */
#include "util/ProtoValueJsonConvertor.h"

#include "logger/Log.h"
#include "util/StringUtils.h"

namespace {

void FillArray(const Json::Value& json, ProtoValue& target)
{
    // An existing array target is kept, so any elements already in it stay ahead of the appended
    // ones; a target of any other kind is replaced by an empty array.
    if (target.GetType() != ProtoValue::Type::Array) {
        target = ProtoValue(ProtoValue::Type::Array);
    }
    for (const Json::Value& element : json) {
        ProtoValue converted;
        JsonToProtoValue(element, converted);
        target.Append(std::move(converted));
    }
}

void FillMap(const Json::Value& json, ProtoValue& target)
{
    // As with arrays, an existing map is kept; a JSON member whose key is already present
    // overwrites that entry.
    if (target.GetType() != ProtoValue::Type::Map) {
        target = ProtoValue(ProtoValue::Type::Map);
    }
    for (const std::string& name : json.getMemberNames()) {
        ProtoValue converted;
        JsonToProtoValue(json[name], converted);
        target[StringUtils::Utf8ToWide(name)] = std::move(converted);
    }
}

// A nested value that has no JSON form becomes a JSON null.
Json::Value NestedToJson(const ProtoValue& value)
{
    Json::Value converted;
    if (!ProtoValueToJson(value, converted)) {
        return Json::Value();
    }
    return converted;
}

}  // namespace

bool JsonToProtoValue(const Json::Value& json, ProtoValue& target)
{
    switch (json.type()) {
    case Json::nullValue:
        target = ProtoValue();
        return true;
    case Json::intValue:
        target = ProtoValue(json.asInt64());
        return true;
    case Json::uintValue:
        target = ProtoValue(json.asUInt64());
        return true;
    case Json::realValue:
        target = ProtoValue(json.asDouble());
        return true;
    case Json::stringValue:
        target = ProtoValue(StringUtils::Utf8ToWide(json.asString()));
        return true;
    case Json::booleanValue:
        // Booleans become integers, so a JSON true converted back through ProtoValueToJson comes
        // out as 1, not true.
        target = ProtoValue(json.asBool() ? 1 : 0);
        return true;
    case Json::arrayValue:
        FillArray(json, target);
        return true;
    case Json::objectValue:
        FillMap(json, target);
        return true;
    }
    return false;
}

bool ProtoValueToJson(const ProtoValue& value, Json::Value& target)
{
    switch (value.GetType()) {
    case ProtoValue::Type::Null:
        target = Json::Value();
        return true;
    case ProtoValue::Type::Integer:
        target = Json::Value(static_cast<Json::Int64>(value.integer()));
        return true;
    case ProtoValue::Type::Real:
        target = Json::Value(value.real());
        return true;
    case ProtoValue::Type::String:
        target = Json::Value(StringUtils::WideToUtf8(value.string()));
        return true;
    case ProtoValue::Type::Array: {
        Json::Value array(Json::arrayValue);
        for (const ProtoValue& element : value.Items()) {
            array.append(NestedToJson(element));
        }
        // The array is built in a local value and swapped in at the end, so target is written only
        // once the whole array is converted.
        target.swap(array);
        return true;
    }
    case ProtoValue::Type::Map: {
        Json::Value object(Json::objectValue);
        for (const auto& [key, element] : value.Entries()) {
            object[StringUtils::WideToUtf8(key)] = NestedToJson(element);
        }
        target.swap(object);
        return true;
    }
    case ProtoValue::Type::Binary:
        // Only a binary value at the top level fails; nested binary values went through
        // NestedToJson and became null.
        return false;
    }
    return false;
}

bool ParseJsonText(const std::wstring& text, ProtoValue& target)
{
    const std::string document = StringUtils::WideToUtf8(text);
    Json::Value root;
    Json::Reader reader;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader.parse(document, root, true);
        if (!parsed) {
            errors = reader.getFormattedErrorMessages();
        }
    } catch (const Json::Exception& e) {
        errors = e.what();
    }
    // Both a false return and a thrown Json::Exception end here: the reader's messages or the
    // exception text are logged. Because parsing went into a separate root, target is untouched.
    if (!parsed) {
        LOG_ERROR(L"解析 AddGameInvite json失败，data:%s error:%s", text, StringUtils::AnsiToWide(errors));
        return false;
    }
    return JsonToProtoValue(root, target);
}

bool ToJsonText(const ProtoValue& value, std::wstring& out)
{
    Json::Value json;
    if (!ProtoValueToJson(value, json)) {
        return false;
    }
    Json::StyledWriter writer;
    out = StringUtils::Utf8ToWide(writer.write(json));
    return true;
}
