#pragma once
// ProtoValueJsonConvertor: ProtoValue to and from JSON (jsoncpp).
//
// Mapping, JSON to ProtoValue: null -> null; integer -> integer; unsigned
// integer -> integer with the same 64 bits (so values above the signed range
// come out negative); real -> real; string (UTF-8) -> string; true/false ->
// 1/0; array -> array in order; object -> map (keys from UTF-8).
// ProtoValue to JSON: null, integer (64-bit), real, string (as UTF-8),
// array in order, map as an object with members in key order. A binary
// value has no JSON form.
//
// Contract
// - JsonToProtoValue(json, target) -> always true for the value types
//   jsoncpp has. The target should be null: scalars replace it; an array or
//   object makes the target an array or map (replacing any other kind) and
//   appends its elements or stores its members into it. An empty JSON array
//   or object gives an empty array or map.
// - ProtoValueToJson(value, target) -> false, target untouched, when value
//   itself is binary; a binary value nested in an array or map becomes a
//   JSON null in its place. Empty arrays and maps give [] and {}.
// - ParseJsonText(text, target) -> true when the text is one JSON document
//   (comments allowed) and the target has been filled as above. False for
//   malformed text (or nesting beyond what the JSON reader accepts): the
//   error line "解析 AddGameInvite json失败，data:%s error:%s" is logged with
//   the text and the reader's messages, and the target is untouched.
// - ToJsonText(value, out) -> true with out = the styled JSON text
//   (jsoncpp's StyledWriter: members on their own lines, three-space
//   indentation, final newline); false, out unchanged and nothing logged,
//   when ProtoValueToJson fails.
// - Pure functions; any thread (the error line goes through the logger's
//   lock).

#include "core/ProtoValue.h"

#include <json/json.h>

#include <string>

bool JsonToProtoValue(const Json::Value& json, ProtoValue& target);
bool ProtoValueToJson(const ProtoValue& value, Json::Value& target);
bool ParseJsonText(const std::wstring& text, ProtoValue& target);
bool ToJsonText(const ProtoValue& value, std::wstring& out);
