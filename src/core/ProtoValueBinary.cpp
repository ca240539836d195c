#include "core/ProtoValueBinary.h"

#include "core/IProtoValueStream.h"
#include "core/OProtoValueStream.h"

// Serialize writes out only after a complete record, so a refused value leaves out unchanged.
// Deserialize reports false both for a bad record and for empty input, where ReadValue returns 0.
bool Serialize(const ProtoValue& value, std::string& out)
{
    OProtoValueStream stream;
    if (stream.WriteValue(value) <= 0) {
        return false;
    }
    out.assign(stream.Data(), stream.Length());
    return true;
}

bool Deserialize(std::string_view bytes, ProtoValue& target)
{
    IProtoValueStream stream(bytes.data(), bytes.size(), false);
    return stream.ReadValue(target) > 0;
}
