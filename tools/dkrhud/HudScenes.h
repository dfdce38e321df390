// The HUD fixture scenes of `dkrhud scene`: "orbs" (the life and mana orbs at three
// fills), "bottom-bar" (both orbs, the flask bar and the experience bar), "play" (item
// labels, party frames, the large map's block, notices), drawn by a UI root on a 1920 x
// 1080 layout scaled to the back buffer; "confirmation" (the in-game UI over its stub
// parts with the confirmation window shown over the dimmed backdrop) in the game's own
// units, the settings' base resolution, as is "ingame" (PlayScene.h: the in-game UI in
// play with the character and inventory panels open and the chat being typed in); "stash" (the in-game UI with the stash open, a tab being edited, and the inventory beside it);
// "pvp" (the PvP match timer with its pips above the match list); "instances" and "vote"
// (WindowScenes.h); "trade" (the trade window mid-countdown, TradeVerbs.h, on a layout
// 1280 units high: the window with its title is taller than 1080).
#pragma once

#include "platform/Device.h"

#include <cstdint>
#include <string>
#include <vector>

namespace HudScenes {

const std::vector<std::string>& Names();
// The height in units of the layout the scene is drawn on (1920 units wide).
uint32_t LayoutHeight(const std::string& name);
// Draws the scene three times (each a frame and a Present); the UI settings must be
// loaded. Throws std::runtime_error when a device call or the content fails.
void Draw(Platform::Device& device, const std::string& name);

}  // namespace HudScenes
