// The in-game window scenes of `dkrhud scene`: "instances" (the instance manager with
// three instances and the "New" row), "vote" (a vote with three voters) and "social"
// (the social panel's friends), each over
// the sample content's tables and a session without a socket.
#pragma once

#include <memory>

namespace UI {
class Frame;
}

namespace HudTool {

// What a scene keeps alive while it is drawn.
struct WindowScene {
    virtual ~WindowScene() = default;
};

// The game's common constants beside the skin (colours, sizes and fonts the windows
// read), from the content folder.
void LoadCommonConstants();

// Creation times are told in UTC whatever the zone, so the picture is the same anywhere.
std::unique_ptr<WindowScene> AddInstancesScene(UI::Frame& top);
std::unique_ptr<WindowScene> AddVoteScene(UI::Frame& top);
// The social panel on its Friends tab: two friends online, one offline, an invitation
// received, and the account's own status.
std::unique_ptr<WindowScene> AddSocialScene(UI::Frame& top);

}  // namespace HudTool
