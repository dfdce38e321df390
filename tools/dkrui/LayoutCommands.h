// The layout commands of dkrui: check, dump and render a ".ui" file as the game loads
// it, after the content's UI settings and its Constants.ui.
#pragma once

#include <cstdint>
#include <string>

namespace LayoutCommands {

// A missing file is bad usage (exit 2); a layout that fails prints the error lines as
// thrown and exits 1.
int Check(const std::string& file);
// One line per control in tree order after one update:
// FULLNAME | TYPE | X Y W H | VEFCH | TEXT
int Dump(const std::string& file, uint32_t width, uint32_t height);
// Draws one frame of the layout on the device DUSKREACH_PLATFORM chooses and saves it.
int Render(const std::string& file, const std::string& png, uint32_t width, uint32_t height);

}  // namespace LayoutCommands
