#pragma once
// FolderPicker: the folder dialog, supplied by the window toolkit.
//
// Contract
// - The GUI registers one FolderPicker with SetFolderPicker() at start-up
//   (nullptr removes it). Until one is registered, and in programs without
//   windows, ShowFolderPicker() answers "cancelled" (nullopt) at once.
// - PickFolder() shows a modal dialog owned by `owner` (the toolkit's own
//   window object, opaque here; may be null) with the given title, starting
//   at `initialFolder` (a Windows path), showing file-system folders only
//   and an edit box, and the currently selected path as status text where
//   the toolkit can. It returns the chosen folder as a Windows path, or
//   nullopt when the user cancelled.
// - ShowFolderPicker() runs on the thread that runs the windows (the main
//   thread), as PickFolder() does. SetFolderPicker() may be called from
//   any thread; a picker replaced while its dialog is open stays alive until
//   the dialog returns (shared ownership).

#include <memory>
#include <optional>
#include <string>

namespace platform {

class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    virtual std::optional<std::wstring> PickFolder(const void* owner, const std::wstring& title,
                                                   const std::wstring& initialFolder) = 0;
};

void SetFolderPicker(std::shared_ptr<FolderPicker> picker);
std::optional<std::wstring> ShowFolderPicker(const void* owner, const std::wstring& title,
                                             const std::wstring& initialFolder);

}  // namespace platform
