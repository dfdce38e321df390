// The context menu for another player (or for the local player): whom it acts on (account
// and character name, the chat line and its report data when it came from one) and what
// the caller permits (ignore, trade). Bound to the instance session, it chooses its
// entries from what the session knows (online, party, friends, the area's players) and
// turns each into a session request, a whisper in the chat, a question in the HUD's
// confirmation window or the HUD's report window. It rebuilds itself whenever the
// session reports a change of a player, the party or the friends, also while open.
#pragma once

#include "ui/controls/Popup.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Network {
class InstanceSession;
struct KnownPlayerRecord;
struct PartyRecord;
}  // namespace Network

namespace UI {

class UIRoot;

enum class PlayerMenuEntry : uint8_t {
    LeaveParty,
    InviteToParty,
    KickFromParty,
    Whisper,
    AddFriend,
    Unfriend,
    Ignore,
    Trade,
    Report,
};
// The text an entry shows.
const wchar_t* PlayerMenuEntryText(PlayerMenuEntry entry);

// What a report of a chat line carries unchanged to the report window: the digest of
// that one message.
using PlayerReportData = std::array<uint8_t, 32>;

// What the entries reach in the HUD that owns the menu; an empty one does nothing.
struct PlayerMenuHud {
    // "Whisper this Player": the chat window on the Whisper channel, focused, with the
    // character as whisper target.
    std::function<void(const std::wstring& characterName)> whisper;
    // The HUD's confirmation window: title, message, action text, cancel text, action
    // button on the left, what the action button runs.
    std::function<void(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&, bool,
                       std::function<void()>)>
        confirm;
    // The HUD's report window, opened with the report data, the character and the text.
    std::function<void(const PlayerReportData&, const std::wstring& characterName, const std::wstring& text)> report;
};

class PlayerContextMenu : public ContextMenu {
public:
    explicit PlayerContextMenu(Network::InstanceSession* session = nullptr);
    ~PlayerContextMenu() override;
    PlayerContextMenu(const PlayerContextMenu&) = delete;
    PlayerContextMenu& operator=(const PlayerContextMenu&) = delete;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Leaves the old session's events, follows the new one's and fills the menu again.
    void SetSession(Network::InstanceSession* session);
    void SetHud(PlayerMenuHud hud) { hud_ = std::move(hud); }

    // No report text or data, then SetTarget.
    void SetPlayer(const std::wstring& accountName, const std::wstring& characterName, bool allowIgnore,
                   bool allowTrade);
    // Stores all of it, then Fill.
    void SetTarget(const std::wstring& accountName, const PlayerReportData& reportData,
                   const std::wstring& characterName, const std::wstring& reportText, bool allowIgnore,
                   bool allowTrade);
    // Rebuilds the title and the entries from the session (none without one).
    void Fill();

    // SetPlayer, then makes the menu the root frame's context menu and opens it at the
    // root's mouse position, kept on the screen.
    void OpenAt(UIRoot& root, const std::wstring& accountName, const std::wstring& characterName, bool allowIgnore,
                bool allowTrade);
    // For a chat line that can be reported: SetTarget with both permissions, then opened
    // as OpenAt.
    void OpenForMessage(UIRoot& root, const std::wstring& reportText, const std::wstring& characterName,
                        const std::wstring& accountName, const PlayerReportData& reportData);

    // Runs an entry's action as selecting it does (the menu's own buttons call it).
    void Run(PlayerMenuEntry entry);

    Network::InstanceSession* Session() const { return session_; }
    const std::wstring& AccountName() const { return accountName_; }
    const std::wstring& CharacterName() const { return characterName_; }
    const std::wstring& ReportText() const { return reportText_; }
    const PlayerReportData& ReportData() const { return reportData_; }
    uint32_t TradeTarget() const { return tradeTarget_; }
    bool AllowIgnore() const { return allowIgnore_; }
    bool AllowTrade() const { return allowTrade_; }
    // The entries shown, in order.
    const std::vector<PlayerMenuEntry>& Entries() const { return entries_; }

private:
    void Add(PlayerMenuEntry entry);
    std::wstring LocalCharacterName() const;
    // The area's player object with that character name: its object id, 0 for none.
    uint32_t AreaPlayerId(const std::wstring& characterName) const;
    void OnPlayerChanged(const Network::KnownPlayerRecord& now, const Network::KnownPlayerRecord& before);
    void OnPartyChanged(const Network::PartyRecord& party);
    void OnFriendChanged(const std::wstring& account, const bool& isFriend, const bool& isInvitation);
    void OnFriendRemoved(const std::wstring& account);

    Network::InstanceSession* session_ = nullptr;
    // Shared with the confirmation window's question: the session the menu is bound to
    // now (none once unbound or gone), so that an answer never reaches a session the
    // menu has left.
    std::shared_ptr<Network::InstanceSession*> bound_ = std::make_shared<Network::InstanceSession*>(nullptr);
    PlayerMenuHud hud_;
    std::wstring accountName_;
    std::wstring characterName_;
    std::wstring reportText_;
    PlayerReportData reportData_{};
    uint32_t tradeTarget_ = 0;
    bool allowTrade_ = false;
    bool allowIgnore_ = false;
    std::vector<PlayerMenuEntry> entries_;
};

}  // namespace UI
