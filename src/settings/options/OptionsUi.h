// Small helpers the options panel, its tabs and dialogs share: UI constants read as the
// panel reads them (a missing one counts as 0) and children added in code.
#pragma once

#include "ui/Frame.h"
#include "ui/FontDescription.h"

#include <array>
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

// The eight pieces of a border of the sample art: "Art/2DArt/UIImages/Borders/" + stem +
// TopLeft, Top, TopRight, Left, Right, BottomLeft, Bottom, BottomRight.
std::array<std::wstring, 8> BorderNames(const std::wstring& stem);

// The root frame of the control's root; null outside a root.
UI::Frame* RootFrameOf(const UI::Control& member);

// Moves a dialog kept by its maker into the member's root frame, which then owns it.
template <class T>
void AdoptIntoRoot(const UI::Control& member, std::unique_ptr<T>& owned)
{
    if (UI::Frame* frame = RootFrameOf(member); frame && owned) frame->Children().Append(owned.release());
}

// A dialog for the member's root frame, hidden and drawn over what is there; until the
// member is in a root, `owned` keeps it.
template <class T>
T* MakeRootDialog(const UI::Control& member, std::unique_ptr<T>& owned)
{
    owned = std::make_unique<T>();
    T* made = owned.get();
    AdoptIntoRoot(member, owned);
    made->SetVisible(false);
    return made;
}

}  // namespace Settings
