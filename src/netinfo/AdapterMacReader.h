#pragma once
// ReadMacByAdapters: the MAC address of the first working network adapter.
//
// Contract
// - Walks the adapter list in its order (platform/NetworkAdapters.h) and
//   takes the first adapter that is up and has a hardware address; its
//   first six address bytes (a shorter address is padded with zero bytes)
//   are written as "%02x%02x%02x%02x%02x%02x" into this reader's own
//   buffer of 20 wide characters (static storage), which is returned.
// - When no adapter qualifies, the result of ReadMacBySnmp() is returned
//   instead (null on Linux). The buffer is cleared at the start of every
//   call, so an earlier answer is never returned for a later walk that
//   found nothing.
// - The form without arguments reads the system's adapters; the other
//   walks the given list (the same rules, for callers that have a list).
// - The buffer is shared by all callers: one thread at a time, and a
//   caller copies the text before the next call.

#include "platform/NetworkAdapters.h"

#include <vector>

const wchar_t* ReadMacByAdapters();
const wchar_t* ReadMacByAdapters(const std::vector<platform::NetworkAdapter>& adapters);
