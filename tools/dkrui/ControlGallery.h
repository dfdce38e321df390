// The standard controls built in code, one family at a time or all together: what the
// control scenes of `dkrui scene` draw and what bench_ui_draw records.
#pragma once

#include "ui/Frame.h"
#include "ui/UIRoot.h"

#include <string>
#include <vector>

namespace UiGallery {

// buttons, labels, menus, pictures, layouts, progress, folding, checkboxes, palette, textboxes.
const std::vector<std::string>& Families();
// The UI constants the controls' skins read: fonts, text and background colours and the
// menu item height.
void DefineSkin();
// Adds one family's controls under `parent`, laid out in 320 x 240 units from (x, y).
// Throws std::invalid_argument for a family not in the list.
void AddFamily(UI::UIRoot& root, UI::Control& parent, const std::string& family, float x, float y);
// After the tree is under a root: the input that puts controls into the states shown
// (a pressed button, an open menu), then two updates.
void Settle(UI::UIRoot& root);

}  // namespace UiGallery
