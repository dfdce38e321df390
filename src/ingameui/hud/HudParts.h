// Where the HUD owner gets the panels and windows whose own classes are made elsewhere or
// come later: one factory, so that the game, the tests and the tools each choose theirs.
// Until a window's class lands it is a plain frame under its name, and the few things the
// owner asks of it (closing an offer, the trade value, cancelling the tab editor, the
// world panel's tabs) go through the operations here.
#pragma once

#include "audio/AudioDevice.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Actions {
class Skill;
}
namespace Game {
class GameObject;
}
namespace Network {
class InstanceSession;
struct KnownPlayerRecord;
struct PartyRecord;
struct TradeRequestRecord;
}  // namespace Network

namespace UI {

class ChatWindow;
class NotificationPopup;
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

    // The reward or purchase window's close, with its end-of-interaction request when
    // `sendEnd`; a plain frame is hidden.
    virtual void CloseOffer(Frame& window, bool sendEnd);
    // The trade window's current trade value; -1 while none.
    virtual int64_t TradeValue(const Frame& tradeWindow) const;
    // The stash tab editor's cancel (it is hidden either way).
    virtual void CancelStashTabEdit(Frame& window);
    // The world panel (when it is one) turns to the act of an area row of the current
    // difficulty, and enters (value not 0) or leaves travel mode.
    virtual void ShowAreaTab(InGamePanel& worldPanel, int32_t area);
    virtual void UpdateActTabs(InGamePanel& worldPanel, int32_t value);

    // The session handed to the windows that keep one (none of the plain frames yet).
    virtual void BindSession(Network::InstanceSession* session);
    // Shows the reward or purchase window with the offer's value.
    virtual void ShowOffer(Frame& window, uint32_t value);
    // The notices of the notification stack that the social subsystem makes, bound to the
    // session: another player's trade request (from the player of that account), friend
    // invitation and party invitation from the party's leader.
    virtual std::unique_ptr<NotificationPopup> MakeTradeRequestNotice(Network::InstanceSession* session,
                                                                      const std::wstring& account,
                                                                      const Network::TradeRequestRecord& record);
    virtual std::unique_ptr<NotificationPopup> MakeInvitationNotice(Network::InstanceSession* session,
                                                                    const std::wstring& name);
    virtual std::unique_ptr<NotificationPopup> MakePartyInvitation(Network::InstanceSession* session,
                                                                   const Network::KnownPlayerRecord& leader,
                                                                   const Network::PartyRecord& party);
    // A notice's sound, once and relative to the listener; a missing file stays silent.
    virtual Audio::SoundHandle LoadSound(const std::wstring& path);
    virtual void PlaySound(const std::wstring& path);
    // The animated object of "Data/MiscAnimated.dat" row `row` (1-based) attached to the
    // object; a row that cannot be loaded attaches nothing and is reported once.
    virtual void AttachEffect(Game::GameObject& object, uint32_t row);
    // The skull and quit-timer windows (SkullCountdownWindow): counting `seconds` down
    // under the title, then `expired`; `cancel` is the window's cancel.
    virtual void ShowCountdown(Frame& window, const std::wstring& title, uint32_t seconds,
                               std::function<void()> expired, std::function<void()> cancel);
    virtual bool CountdownRunning(const Frame& window) const;
    // Runs the window's cancel action.
    virtual void CancelCountdown(Frame& window);
    // The purchase window's, stash panel's or microtransaction panel's tab container
    // selects the previous or next tab (no wrap).
    virtual void SelectAdjacentTab(Control& owner, bool next);
    // The skills bar: the skill of key slot 0-4 (0: none), detonating mines, and the key
    // names on its slots after a rebinding.
    virtual std::shared_ptr<Actions::Skill> KeySkill(Frame& skillsBar, int32_t slot);
    virtual void DetonateMines(Frame& skillsBar);
    virtual void UpdateSkillKeyLabels(Frame& skillsBar);
    // The world labels show every label, or only the hovered and the usual ones.
    virtual void SetShowAllLabels(Frame& labels, bool showAll);

private:
    bool effectWarned_ = false;
};

// The game's parts: the options panel built over the renderer's settings and the world
// panel over the game's tables.
class GameHudParts : public HudParts {
public:
    std::unique_ptr<InGamePanel> MakePanel(HudPanel panel) override;
};

}  // namespace UI
