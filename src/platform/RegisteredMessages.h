#pragma once
// RegisteredMessages: the process's table of registered window messages
// (RegisterWindowMessage).
//
// Contract
// - Register(name) returns the number of `name`: the same name always
//   gets the same number, names that differ only in letter case are the
//   same name (CaseFold), and numbers are handed out from 0xC000 upwards
//   in order of first registration, up to 0xFFFF.
// - Returns 0 and sets the last error to kInvalidParameter for an empty
//   name or one longer than 255 characters (the Windows atom limit), and
//   when all 16,384 numbers are taken.
// - Numbers are never released. Any thread (one lock).

#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/MessageTypes.h"

namespace platform {

class RegisteredMessages {
public:
    static RegisteredMessages& Instance();

    UINT Register(const std::wstring& name);

private:
    RegisteredMessages() = default;

    std::mutex mutex_;
    std::unordered_map<std::wstring, UINT> numbers_;
};

}  // namespace platform
