// The layout commands of dkrui: check, dump and render a ".ui" file as the game loads
// it, after the content's UI settings and its Constants.ui.
#pragma once

#include "ui/UIRoot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UI {
class UIRoot;
}

namespace LayoutCommands {

// Shortest decimals that read back as the same float; no negative zero.
std::string Number(float value);

// A missing file is bad usage (exit 2); a layout that fails prints the error lines as
// thrown and exits 1.
int Check(const std::string& file);
// One line per control in tree order after one update:
// FULLNAME | TYPE | X Y W H | VEFCH | TEXT
int Dump(const std::string& file, uint32_t width, uint32_t height);
// Draws one frame of the layout on the device DUSKREACH_PLATFORM chooses and saves it.
int Render(const std::string& file, const std::string& png, uint32_t width, uint32_t height);

// Clicks each path in turn with the left button at the control's centre, through the
// root as the window's messages arrive; then the dump, then "checked FULLNAME 1|0" for
// every check box and radio button in tree order. A path that names no control, or a
// point where another control takes the click, fails (exit 1).
int Click(const std::string& file, const std::vector<std::string>& paths, uint32_t width, uint32_t height);

// Loads the layout as check does (a missing file exits 2, a failing layout prints its
// errors and exits 1) and hands the root on; its exit status otherwise.
int WithLayout(const std::string& file, uint32_t width, uint32_t height,
               const std::function<int(std::unique_ptr<UI::UIRoot>&)>& then);

}  // namespace LayoutCommands
