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
class Control;
class UIRoot;
}  // namespace UI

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

namespace LayoutCommands {

// The control commands' start: the layout at 1920 x 1080 (scale 1) with the content's
// fonts measuring text, the control at PATH focused and one update run; then `then`. A
// layout that fails exits as check does; a path that names no control throws.
int WithFocusedControl(const std::string& file, const std::string& path,
                       const std::function<int(UI::UIRoot&, UI::Control&)>& then);

// dkrui tabs: adds the tabs (aligned 0 left, 1 centre, 2 right) to the tab container at
// PATH, updates, then "tab I X W" per button (x in the button strip) and
// "overflow 1|0 selected S".
int Tabs(const std::string& file, const std::string& path, const std::vector<std::string>& names, int32_t alignment);

// One frame of the loaded layout on the device DUSKREACH_PLATFORM chooses, saved as a PNG;
// BEFORE (if any) runs once the controls have their fonts, before the frame's update.
int Draw(std::unique_ptr<UI::UIRoot>& root, const std::string& png, uint32_t width, uint32_t height,
         const std::function<void()>& before = {});

// dkrui walk: three tabs in every tab container, every tab clicked, every text box clicked
// and typed into, then the screen saved as a PNG.
int Walk(const std::string& file, const std::string& png);

}  // namespace LayoutCommands
