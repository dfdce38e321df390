// Small helpers the options panel, its tabs and dialogs share: UI constants read as the
// panel reads them (a missing one counts as 0) and children added in code.
#pragma once

#include "ui/Control.h"
#include "ui/FontDescription.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Settings {

inline constexpr int32_t kEscapeKey = 27;
inline constexpr int32_t kEnterKey = 13;

// The number constant, 0 when missing.
float ConstantNumber(const std::wstring& name);
// The colour constant, 0 when missing.
uint32_t ConstantColour(const std::wstring& name);
// The face of a text constant at the size of a number constant truncated to an integer.
UI::FontDescription ConstantFont(const std::wstring& face, const std::wstring& size);

template <class T>
T* AddChild(UI::Control& parent, std::unique_ptr<T> child)
{
    T* added = child.get();
    parent.Children().Append(child.release());
    return added;
}

template <class T, class... Args>
T* AddNew(UI::Control& parent, Args&&... args)
{
    return AddChild(parent, std::make_unique<T>(std::forward<Args>(args)...));
}

// Adds the control as the last child of the root frame of the control's root; the
// control is destroyed when there is no root.
UI::Control* AddToRootFrame(const UI::Control& member, std::unique_ptr<UI::Control> control);

}  // namespace Settings
