// The UI constants the in-game windows read while they build: a missing number is 0, a
// missing colour 0 (transparent), a font from a face constant and a size constant; and
// the one way they append the controls they build.
#pragma once

#include "ui/Control.h"
#include "ui/ControlChildren.h"
#include "ui/FontDescription.h"

#include <cstdint>
#include <memory>
#include <string>

namespace UI {

float WindowNumber(const wchar_t* name);
uint32_t WindowColour(const wchar_t* name);
FontDescription WindowFont(const wchar_t* face, const wchar_t* size);

// A new control of type T appended to the parent, which owns it.
template <class T, class... Args>
T* AppendNew(Control& parent, Args&&... args)
{
    auto made = std::make_unique<T>(std::forward<Args>(args)...);
    T* added = made.get();
    parent.Children().Append(made.release());
    return added;
}

}  // namespace UI
