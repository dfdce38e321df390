// dkrui walk: a layout used as a person would use it, then drawn. Every tab container gets
// three tabs, every tab button is clicked, every text box is clicked and typed into, and
// the screen is saved as a PNG (the device DUSKREACH_PLATFORM chooses).
#include "LayoutCommands.h"

#include "platform/Window.h"
#include "ui/ControlTypes.h"
#include "ui/UIRoot.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/TabContainer.h"

#include <functional>
#include <string>
#include <vector>

namespace LayoutCommands {

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;

void Visit(UI::Control& control, const std::function<void(UI::Control&)>& visit)
{
    for (UI::Control* child : std::vector<UI::Control*>(control.Children().List())) {
        visit(*child);
        Visit(*child, visit);
    }
}

// The clicks and typing go through a window's message queue to the root, as a person's do.
void WalkThrough(UI::UIRoot& root)
{
    Platform::Window window(L"dkrui", kWidth, kHeight);
    Platform::Window* previous = Platform::MainWindow();
    Platform::SetMainWindow(&window);
    window.SetProcedure([&](Platform::Window& w, uint32_t message, Platform::WPARAM wParam,
                            Platform::LPARAM lParam) -> intptr_t {
        root.HandleMessage(&w, message, wParam, lParam);
        return 0;
    });
    const auto pump = [&] {
        for (Platform::Message message; Platform::PeekMessage(message, true);) {
            Platform::TranslateMessage(message);
            Platform::DispatchMessage(message);
        }
        root.Update(16);
    };
    const auto click = [&](const UI::Control& control) {
        const UI::RectF r = control.GetScreenRect();
        const int x = int((r.left + r.right) * 0.5f), y = int((r.top + r.bottom) * 0.5f);
        Platform::PostMouse(&window, Platform::WM_MOUSEMOVE, 0, x, y);
        Platform::PostMouse(&window, Platform::WM_LBUTTONDOWN, Platform::MK_LBUTTON, x, y);
        Platform::PostMouse(&window, Platform::WM_LBUTTONUP, 0, x, y);
        pump();
    };

    root.Update(0);
    std::vector<UI::TabContainerItemPopup*> containers;
    std::vector<UI::Control*> boxes;
    Visit(*root.GetRootFrame(), [&](UI::Control& control) {
        if (auto* tabs = dynamic_cast<UI::TabContainerItemPopup*>(&control)) containers.push_back(tabs);
        if (control.GetTypeId() == UI::kTextBoxTypeId || control.GetTypeId() == UI::kAdvancedTextBoxTypeId)
            boxes.push_back(&control);
    });
    for (UI::TabContainerItemPopup* tabs : containers)
        for (const wchar_t* name : {L"Inventory", L"Skills", L"Quests"}) tabs->AddTab(name);
    root.Update(16);
    for (UI::TabContainerItemPopup* tabs : containers)
        for (int32_t i = 0; i < tabs->GetTabCount(); ++i) click(*tabs->Tabs()[size_t(i)].button);
    for (UI::Control* box : boxes) {
        click(*box);
        for (const wchar_t c : std::wstring(L" typed")) Platform::PostTypedCharacter(&window, c);
        pump();
    }
    window.SetProcedure(nullptr);
    Platform::SetMainWindow(previous);
    Platform::ClearMessageQueue();
}

}  // namespace

int Walk(const std::string& file, const std::string& png)
{
    return WithLayout(file, kWidth, kHeight, [&](std::unique_ptr<UI::UIRoot>& root) {
        return Draw(root, png, kWidth, kHeight, [&] { WalkThrough(*root); });
    });
}

}  // namespace LayoutCommands
