#include "netinfo/SnmpMacReader.h"

// Returns null on every call and fills no buffer.
const wchar_t* ReadMacBySnmp()
{
    return nullptr;
}
