// Where the HUD owner gets the panels and windows whose own classes are made elsewhere or
// come later: one factory, so that the game, the tests and the tools each choose theirs.
// Until a window's class lands it is a plain frame under its name, and the few things the
// owner asks of it (closing an offer, the trade value, cancelling the tab editor, the
// world panel's tabs) go through the operations here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace UI {

class ChatWindow;
class Control;
class Frame;
class InGamePanel;
class NpcDialoguePanel;

// The eight side panels, in the order the owner creates them.
enum class HudPanel : int32_t {
    Options,
    Microtransaction,
    Social,
    World,
    Character,
    PassiveSkill,
    Inventory,
    Stash,
};
inline constexpr int32_t kHudPanelCount = 8;

// The widgets and windows that are plain frames until their classes land.
enum class HudWindow : int32_t {
    MapReceptacle,
    Reward,
    Purchase,
    Sell,
    Trade,
    StashTabEdit,
    Tick,
    InstanceManager,
    WaitingForTrade,
    Confirmation,
    Report,
    Vote,
    Skull,
    QuitTimer,
    PvPMatchTimer,
    Matchmaking,
    PvPMatchList,
    PvPRoundAnnouncer,
    TutorialTooltip,
    SkillsBar,
    SkillSlotChooser,
    ShieldOrbOverlay,
    WorldLabels,
    GemLevelUpList,
    CornerMap,
    MinionFrames,
    PartyFrames,
    PlayerContextMenu,
};
inline constexpr int32_t kHudWindowCount = 28;

// The control name of a panel ("OptionsPanel", ...) and of a window ("RewardWindow", ...).
const wchar_t* HudPanelName(HudPanel panel);
const wchar_t* HudWindowName(HudWindow window);

class HudParts {
public:
    virtual ~HudParts();

    // A panel with the title, icon, placement and decoration of its kind.
    virtual std::unique_ptr<InGamePanel> MakePanel(HudPanel panel);
    // The window of its class where it has landed (the confirmation and waiting-for-trade
    // windows), else a plain frame; named for the window.
    virtual std::unique_ptr<Frame> MakeWindow(HudWindow window);
    virtual std::unique_ptr<ChatWindow> MakeChatWindow();
    virtual std::unique_ptr<NpcDialoguePanel> MakeNpcDialoguePanel();

    // The reward or purchase window's close with its end-of-interaction request: hides it.
    virtual void CloseOffer(Frame& window);
    // The trade window's current trade value; -1 while none.
    virtual int64_t TradeValue(const Frame& tradeWindow) const;
    // The stash tab editor's cancel: hides it.
    virtual void CancelStashTabEdit(Frame& window);
    // The world panel's area tab and act tabs: nothing yet.
    virtual void ShowAreaTab(InGamePanel& worldPanel, int32_t area);
    virtual void UpdateActTabs(InGamePanel& worldPanel, int32_t value);
};

// The game's parts: the options panel built over the renderer's settings.
class GameHudParts : public HudParts {
public:
    std::unique_ptr<InGamePanel> MakePanel(HudPanel panel) override;
};

}  // namespace UI
