/*
 * Hands out window-message numbers by name from one process-wide table. Register folds the name's
 * case, then, under the lock, returns the number already stored for it or stores and returns the
 * next free one.
 */
#include "platform/RegisteredMessages.h"

#include "platform/CaseFold.h"
#include "platform/LastError.h"

namespace platform {
namespace {

constexpr size_t kMaxNameLength = 255;

}  // namespace

RegisteredMessages& RegisteredMessages::Instance()
{
    // Never destroyed: windows of any thread may register until the end.
    static RegisteredMessages* const instance = new RegisteredMessages();
    return *instance;
}

UINT RegisteredMessages::Register(const std::wstring& name)
{
    if (name.empty() || name.size() > kMaxNameLength) {
        SetLastError(error::kInvalidParameter);
        return 0;
    }
    const std::wstring key = FoldCase(name);
    std::lock_guard guard(mutex_);
    const auto found = numbers_.find(key);
    if (found != numbers_.end()) {
        return found->second;
    }
    // Numbers are dense because none are ever removed. With three names stored, the next name gets
    // kFirstRegisteredMessage + 3.
    const size_t next = kFirstRegisteredMessage + numbers_.size();
    // Once the range is used up, every new name fails, while names already stored still get their
    // numbers.
    if (next > kLastRegisteredMessage) {
        SetLastError(error::kInvalidParameter);
        return 0;
    }
    const UINT number = static_cast<UINT>(next);
    numbers_.emplace(key, number);
    return number;
}

}  // namespace platform
