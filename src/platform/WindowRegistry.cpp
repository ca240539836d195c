/*
 * Holds two maps under one mutex: case-folded class names mapped to shared procedures, and handles
 * mapped to window records. Create copies the class's shared procedure into the record, so a
 * window keeps its procedure after the class entry is gone. Failures call SetLastError before
 * returning false, null or 0.
 */
#include "platform/WindowRegistry.h"

#include <algorithm>
#include <vector>

#include "platform/CaseFold.h"
#include "platform/LastError.h"

namespace platform {

WindowRegistry& WindowRegistry::Instance()
{
    // Allocated with new and never deleted, so the registry outlives static destructors and a
    // thread that ends during exit can still call DropWindowsOf.
    static WindowRegistry* const instance = new WindowRegistry();
    return *instance;
}

bool WindowRegistry::RegisterClass(const std::wstring& name, WindowProc procedure)
{
    if (name.empty() || !procedure) {
        SetLastError(error::kInvalidParameter);
        return false;
    }
    std::lock_guard guard(mutex_);
    // emplace leaves an existing entry untouched, so registering the name again in any letter case
    // fails and the first procedure stays.
    const bool inserted =
        classes_.emplace(FoldCase(name), std::make_shared<const WindowProc>(std::move(procedure))).second;
    if (!inserted) {
        SetLastError(error::kClassAlreadyExists);
    }
    return inserted;
}

bool WindowRegistry::UnregisterClass(const std::wstring& name)
{
    const std::wstring key = FoldCase(name);
    std::shared_ptr<const WindowProc> released;  // destroyed after the unlock
    std::lock_guard guard(mutex_);
    const auto found = classes_.find(key);
    if (found == classes_.end()) {
        SetLastError(error::kCannotFindWindowClass);
        return false;
    }
    const bool inUse = std::any_of(windows_.begin(), windows_.end(),
                                   [&key](const auto& entry) { return entry.second.classKey == key; });
    if (inUse) {
        SetLastError(error::kClassHasWindows);
        return false;
    }
    // The procedure is moved out of the map, so if this was its last reference its destructor runs
    // only after the lock is released.
    released = std::move(found->second);
    classes_.erase(found);
    return true;
}

HWND WindowRegistry::Create(const std::wstring& className, std::shared_ptr<ThreadQueue> owner)
{
    const std::wstring key = FoldCase(className);
    std::lock_guard guard(mutex_);
    const auto found = classes_.find(key);
    if (found == classes_.end()) {
        SetLastError(error::kCannotFindWindowClass);
        return nullptr;
    }
    // A handle is a number that only goes up; it is never dereferenced.
    const HWND window = reinterpret_cast<HWND>(++lastHandle_);
    // Handles come from a counter that is incremented under the lock, so two threads never get the
    // same handle. A new window starts not destroying and with user data 0.
    windows_.emplace(window, WindowRecord{key, WindowInfo{std::move(owner), found->second, false}, 0});
    return window;
}

std::optional<WindowRegistry::WindowInfo> WindowRegistry::Find(HWND window) const
{
    std::lock_guard guard(mutex_);
    const auto found = windows_.find(window);
    if (found == windows_.end()) {
        SetLastError(error::kInvalidWindowHandle);
        return std::nullopt;
    }
    return found->second.info;
}

std::shared_ptr<const WindowProc> WindowRegistry::ProcedureFor(HWND window, const ThreadQueue* owner) const
{
    std::lock_guard guard(mutex_);
    const auto found = windows_.find(window);
    // The owner check means a queue gets no procedure for a window that another queue owns, even
    // while that handle is live.
    if (found == windows_.end() || found->second.info.owner.get() != owner) {
        return nullptr;
    }
    return found->second.info.procedure;
}

bool WindowRegistry::BeginDestroy(HWND window)
{
    std::lock_guard guard(mutex_);
    const auto found = windows_.find(window);
    // Refusing a second call means only one caller proceeds with destroying a given window.
    if (found == windows_.end() || found->second.info.destroying) {
        SetLastError(error::kInvalidWindowHandle);
        return false;
    }
    found->second.info.destroying = true;
    return true;
}

void WindowRegistry::Remove(HWND window)
{
    decltype(windows_)::node_type released;  // destroyed after the unlock
    std::lock_guard guard(mutex_);
    // extract moves the node into released, so the record's queue and procedure references are
    // dropped after the unlock. An unknown handle gives an empty node and changes nothing.
    released = windows_.extract(window);
}

void WindowRegistry::DropWindowsOf(const ThreadQueue* owner)
{
    std::vector<WindowRecord> released;  // destroyed after the unlock
    std::lock_guard guard(mutex_);
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (it->second.info.owner.get() == owner) {
            // Records are moved out so their queue and procedure references are released after the
            // lock, not while it is held.
            released.push_back(std::move(it->second));
            it = windows_.erase(it);
        } else {
            ++it;
        }
    }
}

bool WindowRegistry::SetUserData(HWND window, LONG_PTR value)
{
    std::lock_guard guard(mutex_);
    const auto found = windows_.find(window);
    if (found == windows_.end()) {
        SetLastError(error::kInvalidWindowHandle);
        return false;
    }
    found->second.userData = value;
    return true;
}

LONG_PTR WindowRegistry::GetUserData(HWND window) const
{
    std::lock_guard guard(mutex_);
    const auto found = windows_.find(window);
    if (found == windows_.end()) {
        SetLastError(error::kInvalidWindowHandle);
        return 0;
    }
    return found->second.userData;
}

}  // namespace platform
