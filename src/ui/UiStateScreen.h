// The screens of the simple game states (loading, waiting) over a UIRoot: installed as
// the application's state-screen factory at start-up.
#pragma once

#include "app/StateScreen.h"
#include "ui/UIRoot.h"

namespace UI {

class UiStateScreen : public App::StateScreen {
public:
    // A layout that cannot be loaded is logged and answers false.
    bool LoadLayout(const std::wstring& path) override;
    void Reset() override { root_.Reset(); }
    void Update(float clock, float elapsedSeconds) override;
    void Render(Platform::Device& device) override;
    Platform::HRESULT OnScreenResized(Platform::Device& device) override { return root_.OnScreenResized(&device); }
    bool HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                       Platform::LPARAM lParam) override
    {
        return root_.HandleMessage(window, message, wParam, lParam);
    }
    bool HasControl(const std::vector<std::wstring>& path) const override { return Find(path) != nullptr; }
    // Any control that takes text (labels, text boxes); false for others.
    bool SetText(const std::vector<std::wstring>& path, const std::wstring& text) override;

    UIRoot& Root() { return root_; }

private:
    Control* Find(const std::vector<std::wstring>& path) const;

    UIRoot root_;
};

// Makes App::CreateStateScreen give UiStateScreens.
void InstallStateScreenFactory();

}  // namespace UI
