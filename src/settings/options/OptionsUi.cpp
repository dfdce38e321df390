// Constants and children for the options panel.
#include "settings/options/OptionsUi.h"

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
    // The cast to int drops the fraction, so a size constant of 13.9 gives 13 points, and a
    // missing constant gives 0.
    const auto points = static_cast<int32_t>(ConstantNumber(size));
    return UI::FontDescription(UI::GetConstantText(face).second, false, false, static_cast<uint16_t>(points), 1.0f,
                               false);
}

std::array<std::wstring, 8> BorderNames(const std::wstring& stem)
{
    const std::wstring prefix = L"Art/2DArt/UIImages/Borders/" + stem;
    // Callers index by this order: the corners are at 0, 2, 5 and 7, the edges at 1, 3, 4 and 6.
    return {prefix + L"TopLeft",    prefix + L"Top",        prefix + L"TopRight", prefix + L"Left",
            prefix + L"Right",      prefix + L"BottomLeft", prefix + L"Bottom",   prefix + L"BottomRight"};
}

UI::Frame* RootFrameOf(const UI::Control& member)
{
    UI::UIRoot* root = member.GetRoot();
    // The null lets AdoptIntoRoot leave a dialog with its maker while the member is not yet in a
    // root.
    return root ? root->GetRootFrame() : nullptr;
}

}  // namespace Settings
