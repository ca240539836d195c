/*
 * Keeps one registered picker behind a mutex. ShowFolderPicker copies the shared pointer under the
 * lock but calls it outside the lock, so a long modal dialog never blocks SetFolderPicker on
 * another thread.
 */
#include "platform/FolderPicker.h"

#include <mutex>
#include <utility>

namespace platform {

namespace {

std::mutex pickerMutex;
std::shared_ptr<FolderPicker> registeredPicker;

}  // namespace

void SetFolderPicker(std::shared_ptr<FolderPicker> picker)
{
    std::lock_guard<std::mutex> guard(pickerMutex);
    registeredPicker = std::move(picker);
}

std::optional<std::wstring> ShowFolderPicker(const void* owner, const std::wstring& title,
                                             const std::wstring& initialFolder)
{
    std::shared_ptr<FolderPicker> picker;
    {
        std::lock_guard<std::mutex> guard(pickerMutex);
        picker = registeredPicker;
    }
    if (!picker) {
        return std::nullopt;
    }
    return picker->PickFolder(owner, title, initialFolder);
}

}  // namespace platform
