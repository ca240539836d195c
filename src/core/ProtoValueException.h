#pragma once
// ProtoValueException: thrown by ProtoValue when it is misused (a wrong kind
// of value, an index out of range). It adds nothing to IException: the code
// says which misuse (1 index, 2 key, 3 scalar accessor), the message is the
// fixed text of the throwing operation, and the source position is that of
// the throw.

#include "core/IException.h"

class ProtoValueException : public IException {
public:
    using IException::IException;
};
