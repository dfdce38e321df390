// What the pre-game screens share in handling their controls and the secrets typed into
// them.
#pragma once

#include "network/LoginMessages.h"
#include "ui/Control.h"
#include "ui/InputEvents.h"
#include "ui/controls/TextBox.h"

#include <string>

namespace States {

// A control by its path under `parent`, when it is of that kind.
template <class T> T* FindControl(const UI::Control* parent, const wchar_t* path)
{
    return parent ? dynamic_cast<T*>(parent->FindChildByPath(path)) : nullptr;
}

// Enter and Escape reach the post-focus handlers as characters (the root stops their
// key-down messages); other keys by their virtual key.
inline int32_t KeyOf(const UI::KeyEvent& event)
{
    return event.character != 0 ? event.character : event.key;
}

inline std::wstring TextOf(const UI::TextBox* box)
{
    return box ? box->GetText() : std::wstring();
}

// Passwords and digests are zeroed before they are let go.
void WipeSecret(std::wstring& text);
void WipeSecret(Network::PasswordDigest& digest);

}  // namespace States
