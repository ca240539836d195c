/*
 * Tests that ShowFolderPicker hands owner, title and initial folder to the picker set with
 * SetFolderPicker, then returns its answer. It cancels with nullopt when no picker is set.
 * RecordingPicker stores its arguments and returns a preset answer.
 */
#include "platform/FolderPicker.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class RecordingPicker : public platform::FolderPicker {
public:
    std::optional<std::wstring> answer;
    const void* owner = nullptr;
    std::wstring title;
    std::wstring initialFolder;

    std::optional<std::wstring> PickFolder(const void* ownerWindow, const std::wstring& dialogTitle,
                                           const std::wstring& initial) override
    {
        owner = ownerWindow;
        title = dialogTitle;
        initialFolder = initial;
        return answer;
    }
};

TEST(FolderPickerTest, AsksTheRegisteredPickerElseCancels)
{
    // No picker has been registered yet, so the call cancels.
    EXPECT_EQ(platform::ShowFolderPicker(nullptr, L"t", L"C:\\"), std::nullopt);

    auto picker = std::make_shared<RecordingPicker>();
    picker->answer = L"E:\\";
    platform::SetFolderPicker(picker);
    const int window = 0;
    EXPECT_EQ(platform::ShowFolderPicker(&window, L"选择文件夹", L"D:\\a"), L"E:\\");
    EXPECT_EQ(picker->owner, &window);
    EXPECT_EQ(picker->title, L"选择文件夹");
    EXPECT_EQ(picker->initialFolder, L"D:\\a");

    picker->answer.reset();
    EXPECT_EQ(platform::ShowFolderPicker(nullptr, L"t", L""), std::nullopt);

    // Registering null unhooks the picker, so its preset answer is no longer seen.
    platform::SetFolderPicker(nullptr);
    picker->answer = L"E:\\";
    EXPECT_EQ(platform::ShowFolderPicker(nullptr, L"t", L""), std::nullopt);
}

}  // namespace
