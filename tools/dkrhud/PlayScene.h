// The play scene of `dkrhud scene play`: the HUD as it stands in a field area, with the
// labels of items on the ground moved apart, the party frames of two members, the corner
// map with the large map's area block and modifiers, and two text notices.
#pragma once

#include <cstdint>
#include <memory>

namespace UI {
class Frame;
class UIRoot;
}

namespace HudScenes {

struct PlayScene;
struct InGameScene;

// Defines the scene's art and constants over the sample ones and fills the frame; what
// the widgets show lives as long as the returned object.
std::shared_ptr<PlayScene> BuildPlayScene(UI::Frame& top);
// What the in-game scenes show: the character and inventory panels with the chat open
// ("ingame"), the HUD with the large map open ("ingame-hud"), the passive panel
// ("ingame-passive"), the HUD with the pop-up of the skill on W, the slot beside the mana
// orb, shown as the pointer over it shows it ("ingame-skill").
enum class InGameView { Panels, Hud, Passive, SkillPopup };
// The in-game layout loaded into the root and the in-game UI built over it in play; the
// UI and what it shows live as long as the returned object.
std::shared_ptr<InGameScene> BuildInGameScene(UI::UIRoot& root, InGameView view);
// The scene's clock (the chat's fades) and the root's time moved on together.
void AdvanceInGameScene(InGameScene& scene, UI::UIRoot& root, uint32_t milliseconds);
// One pass of the label layout over the labels as they now stand.
void LayOutPlaySceneLabels(PlayScene& scene);

}  // namespace HudScenes
