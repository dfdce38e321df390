// The options panel commands of dkrconfig: a scripted walk through the panel in a
// headless UI root, and a picture of the panel with one of its pages.
#pragma once

#include "settings/GameConfig.h"

#include <functional>
#include <string>

namespace ConfigWalk {

using StartUp = std::function<Settings::GameConfig&()>;
using PrintFile = std::function<void(const std::wstring&)>;

// Runs the script's lines against the panel of the settings that startUp makes, then
// prints the file on disk. 0 when every line ran, 1 at the first bad line
// ("error: line N: TEXT"); throws std::invalid_argument when the script cannot be read.
int Walk(const StartUp& startUp, const std::string& script, const PrintFile& printFile);
// Draws the panel showing the page TAB on the device DUSKREACH_PLATFORM chooses and
// saves it as a PNG; throws std::invalid_argument for an unknown page.
int Render(const StartUp& startUp, const std::string& tab, const std::string& png);

}  // namespace ConfigWalk
