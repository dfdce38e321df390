// The state screens over a UIRoot.
#include "ui/UiStateScreen.h"

#include "app/Log.h"
#include "platform/Text.h"
#include "ui/ControlInterfaces.h"
#include "ui/Frame.h"

#include <cmath>
#include <stdexcept>

namespace UI {

bool UiStateScreen::LoadLayout(const std::wstring& path)
{
    try {
        return root_.LoadLayout(path);
    } catch (const std::exception& error) {
        Utility::LogMessage(L"Layout " + path + L": " + Platform::WideFromUtf8(error.what()), 0, Utility::LogLevel::Warn);
        return false;
    }
}

void UiStateScreen::Update(float clock, float elapsedSeconds)
{
    (void)clock;  // the root keeps its own clock from the same elapsed times
    // The root takes whole milliseconds: 0.0166 s becomes 17, while 0.0004 s rounds to 0.
    const double milliseconds = std::round(static_cast<double>(elapsedSeconds) * 1000.0);
    // Negative, NaN and too large values fail the range test and count as no time passed, because
    // converting a double outside the range of uint32_t is undefined.
    root_.Update(milliseconds > 0.0 && milliseconds < 4294967295.0 ? static_cast<uint32_t>(milliseconds) : 0u);
}

void UiStateScreen::Render(Platform::Device&)
{
    root_.Render();
}

// Walks down from the root frame one name per step, so the path {"a", "b"} means b looked up among
// the children of a. The root frame's own name is not part of the path, and an empty path finds
// nothing rather than the root frame.
Control* UiStateScreen::Find(const std::vector<std::wstring>& path) const
{
    if (path.empty()) return nullptr;
    Control* at = root_.GetRootFrame();
    for (const std::wstring& name : path) {
        at = at->Children().FindByName(name);
        if (!at) return nullptr;
    }
    return at;
}

bool UiStateScreen::SetText(const std::vector<std::wstring>& path, const std::wstring& text)
{
    Control* control = Find(path);
    TextInterface* textual = control ? control->GetTextInterface() : nullptr;
    if (!textual) return false;
    textual->SetText(text);
    return true;
}

void InstallStateScreenFactory()
{
    App::SetStateScreenFactory([]() -> std::unique_ptr<App::StateScreen> { return std::make_unique<UiStateScreen>(); });
}

}  // namespace UI
