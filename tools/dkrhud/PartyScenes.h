// The social panel's party scenes of `dkrhud scene`: "party" (the party tab of a public
// party's leader: a member, an invitation sent and one received) and "public-parties"
// (three public parties, the watched one open with its members), the local player Hero.
#pragma once

#include "WindowScenes.h"

#include <memory>

namespace HudTool {

std::unique_ptr<WindowScene> AddPartyScene(UI::Frame& top);
std::unique_ptr<WindowScene> AddPublicPartiesScene(UI::Frame& top);

}  // namespace HudTool
