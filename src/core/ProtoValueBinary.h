#pragma once
// Serialize / Deserialize: a whole ProtoValue to and from its binary form
// (the form is described in OProtoValueStream.h). The task meta file is one
// value in this form.
//
// Contract
// - Serialize(value, out): true when the value was written whole; out then
//   holds exactly its bytes. False (out unchanged) when the value cannot be
//   written (arrays and maps nested too deep).
// - Deserialize(bytes, target): reads one value record from the start of
//   bytes (bytes after it are ignored). True when a record was read: the
//   target is replaced by it (an empty array or map reads as null). False
//   for empty, malformed or truncated input; the target is then unchanged.
//   bytes come from outside and are checked before every read.
// - Pure functions; any thread, on values no other thread touches.

#include "core/ProtoValue.h"

#include <string>
#include <string_view>

bool Serialize(const ProtoValue& value, std::string& out);
bool Deserialize(std::string_view bytes, ProtoValue& target);
