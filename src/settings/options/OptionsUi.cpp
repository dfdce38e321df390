// Constants and children for the options panel.
#include "settings/options/OptionsUi.h"

#include "ui/Frame.h"
#include "ui/UIRoot.h"
#include "ui/layout/UiConstants.h"

namespace Settings {

float ConstantNumber(const std::wstring& name)
{
    const float* value = UI::FindNumberConstant(name);
    return value ? *value : 0.0f;
}

uint32_t ConstantColour(const std::wstring& name)
{
    const uint32_t* value = UI::FindColourConstant(name);
    return value ? *value : 0u;
}

UI::FontDescription ConstantFont(const std::wstring& face, const std::wstring& size)
{
    const auto points = static_cast<int32_t>(ConstantNumber(size));
    return UI::FontDescription(UI::GetConstantText(face).second, false, false, static_cast<uint16_t>(points), 1.0f,
                               false);
}

UI::Control* AddToRootFrame(const UI::Control& member, std::unique_ptr<UI::Control> control)
{
    UI::UIRoot* root = member.GetRoot();
    if (!root || !root->GetRootFrame()) return nullptr;
    return AddChild(*root->GetRootFrame(), std::move(control));
}

}  // namespace Settings
