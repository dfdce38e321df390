// The context menu for another player: its entries and what each sends.
#include "ingameui/social/PlayerContextMenu.h"

#include "ingameui/social/SocialWidgets.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "ui/Frame.h"
#include "ui/UIRoot.h"

#include <algorithm>

namespace UI {

// Turns the session's records into a list of entries and a chosen entry into a request. Opening
// the menu stores the target through SetTarget, which runs Fill; Fill empties the menu and adds
// entries one by one, each tied to Run. Run reads the target when an entry is chosen, not when it
// was added. Session events run Fill again, so the names and the trade target can change while the
// menu is open. SetSession keeps the event handlers and the shared session pointer in step.
const wchar_t* PlayerMenuEntryText(PlayerMenuEntry entry)
{
    switch (entry) {
    case PlayerMenuEntry::LeaveParty: return L"Leave current Party";
    case PlayerMenuEntry::InviteToParty: return L"Invite to Party";
    case PlayerMenuEntry::KickFromParty: return L"Kick from Party";
    case PlayerMenuEntry::Whisper: return L"Whisper this Player";
    case PlayerMenuEntry::AddFriend: return L"Add as Friend";
    case PlayerMenuEntry::Unfriend: return L"Unfriend";
    case PlayerMenuEntry::Ignore: return L"Ignore";
    case PlayerMenuEntry::Trade: return L"Trade";
    case PlayerMenuEntry::Report: return L"Report";
    }
    // Only a value outside the enum gets here; it yields an empty text rather than a null pointer.
    return L"";
}

PlayerContextMenu::PlayerContextMenu(Network::InstanceSession* session) : ContextMenu(L"")
{
    // Whoever shows it as their context menu never deletes it: the in-game UI does.
    SetOwnedByParent(false);
    SetSession(session);
}

PlayerContextMenu::~PlayerContextMenu()
{
    // Takes the handlers off the session, which would otherwise call into a destroyed menu, so a
    // bound session must still exist here.
    SetSession(nullptr);
}

void PlayerContextMenu::SetSession(Network::InstanceSession* session)
{
    // The handlers must come off before session_ is overwritten, as it is the only way back to the
    // old session. Binding the same session again removes and adds them, so none is registered
    // twice.
    if (session_ != nullptr) {
        session_->KnownPlayerUpdated.Remove(this, &PlayerContextMenu::OnPlayerChanged);
        session_->PartyChanged.Remove(this, &PlayerContextMenu::OnPartyChanged);
        session_->FriendUpdated.Remove(this, &PlayerContextMenu::OnFriendChanged);
        session_->FriendRemoved.Remove(this, &PlayerContextMenu::OnFriendRemoved);
    }
    session_ = session;
    *bound_ = session;
    if (session_ != nullptr) {
        session_->KnownPlayerUpdated.Add(this, &PlayerContextMenu::OnPlayerChanged);
        session_->PartyChanged.Add(this, &PlayerContextMenu::OnPartyChanged);
        session_->FriendUpdated.Add(this, &PlayerContextMenu::OnFriendChanged);
        session_->FriendRemoved.Add(this, &PlayerContextMenu::OnFriendRemoved);
    }
    Fill();
}

void PlayerContextMenu::SetPlayer(const std::wstring& accountName, const std::wstring& characterName, bool allowIgnore,
                                  bool allowTrade)
{
    // The empty report text also clears what an earlier chat line left behind, so Fill adds no
    // Report entry.
    SetTarget(accountName, {}, characterName, L"", allowIgnore, allowTrade);
}

void PlayerContextMenu::SetTarget(const std::wstring& accountName, const PlayerReportData& reportData,
                                  const std::wstring& characterName, const std::wstring& reportText,
                                  bool allowIgnore, bool allowTrade)
{
    accountName_ = accountName;
    reportData_ = reportData;
    characterName_ = characterName;
    reportText_ = reportText;
    allowIgnore_ = allowIgnore;
    allowTrade_ = allowTrade;
    Fill();
}

// The UI:: prefix picks the free function; without it the name would find this member.
std::wstring PlayerContextMenu::LocalCharacterName() const { return UI::LocalCharacterName(session_); }

uint32_t PlayerContextMenu::AreaPlayerId(const std::wstring& characterName) const
{
    // Needs a bound session; Fill calls it only after its null test. The first player with the
    // name wins.
    for (const auto& entry : session_->AreaPlayers())
        if (entry.player->Name() == characterName) return static_cast<Game::GameObject&>(entry.player->Owner()).Id();
    return 0;
}

void PlayerContextMenu::Add(PlayerMenuEntry entry)
{
    const std::shared_ptr<ContextMenuItem> item = AddItem(PlayerMenuEntryText(entry));
    // An item that was not created is not recorded, so entries_ matches what is shown.
    if (item == nullptr) return;
    entries_.push_back(entry);
    item->Selected.AddFixed([this, entry] { Run(entry); });
}

void PlayerContextMenu::Fill()
{
    ClearItems();
    entries_.clear();
    tradeTarget_ = 0;
    // Everything below uses the session unchecked; without one the menu stays empty and the trade
    // target 0.
    if (session_ == nullptr) return;

    // With just one name given, the session's record supplies the other, and it is stored because
    // Run sends it later. An unknown player leaves the missing name empty.
    if (characterName_.empty() && !accountName_.empty()) {
        if (const Network::KnownPlayerRecord* known = session_->FindPlayerByName(accountName_))
            characterName_ = known->characterName;
    } else if (accountName_.empty() && !characterName_.empty()) {
        if (const Network::KnownPlayerRecord* known = session_->FindPlayerByCharacterName(characterName_))
            accountName_ = known->playerName;
    }
    TitleLabel()->SetText(characterName_);
    TitleLabel()->SetVisible(!characterName_.empty());

    const std::wstring local = LocalCharacterName();
    const Network::PartyRecord& party = session_->Party();
    // Without the test for an empty local name, an unnamed target would equal it and be taken for
    // the local player.
    if (!local.empty() && characterName_ == local) {
        if (!party.members.empty()) Add(PlayerMenuEntry::LeaveParty);
    } else {
        const Network::KnownPlayerRecord* record = !accountName_.empty()
                                                       ? session_->FindPlayerByName(accountName_)
                                                       : session_->FindPlayerByCharacterName(characterName_);
        if (record != nullptr) {
            if (record->online != 0) {
                // Membership goes by account name, so a party member who has changed character
                // still counts. Members without a player record are skipped.
                const bool member = std::any_of(party.members.begin(), party.members.end(), [&](const auto& m) {
                    return m.player != nullptr && m.player->playerName == record->playerName;
                });
                const auto leader = std::find_if(party.members.begin(), party.members.end(), [&](const auto& m) {
                    return m.player != nullptr && m.player->playerName == party.leaderName;
                });
                // The party names its leader by account while local is a character name, so the
                // leader's member record links the two. In a party led by another player, a fellow
                // member gets neither Invite nor Kick.
                const bool leading = leader != party.members.end() && leader->player->characterName == local;
                if (!member) Add(PlayerMenuEntry::InviteToParty);
                else if (leading) Add(PlayerMenuEntry::KickFromParty);
                Add(PlayerMenuEntry::Whisper);
            }
            // Friends are looked up by account name, so without one neither friend entry can be
            // chosen.
            if (!accountName_.empty())
                Add(session_->Friends().contains(accountName_) ? PlayerMenuEntry::Unfriend : PlayerMenuEntry::AddFriend);
        } else if (!characterName_.empty()) {
            // For a player the session does not know, neither online state nor friendship can be
            // checked, so these are offered unconditionally.
            Add(PlayerMenuEntry::AddFriend);
            Add(PlayerMenuEntry::InviteToParty);
            Add(PlayerMenuEntry::Whisper);
        }
        if (allowIgnore_ && !characterName_.empty()) Add(PlayerMenuEntry::Ignore);
        if (allowTrade_ && !characterName_.empty() && AreaPlayerId(characterName_) != 0) Add(PlayerMenuEntry::Trade);
    }
    // Outside the branches above, so a line of the local player's own can get the entry too.
    if (!reportText_.empty()) Add(PlayerMenuEntry::Report);
    tradeTarget_ = AreaPlayerId(characterName_);
}

void PlayerContextMenu::Run(PlayerMenuEntry entry)
{
    switch (entry) {
    case PlayerMenuEntry::LeaveParty:
        if (session_ != nullptr) session_->LeaveParty(session_->Party().id);
        return;
    case PlayerMenuEntry::InviteToParty:
        if (session_ != nullptr) session_->InviteToParty(characterName_);
        return;
    case PlayerMenuEntry::KickFromParty:
        if (session_ != nullptr) session_->KickFromParty(characterName_);
        return;
    case PlayerMenuEntry::Whisper:
        // Calling an empty std::function throws, hence the test of the callback.
        if (session_ != nullptr && hud_.whisper) hud_.whisper(characterName_);
        return;
    case PlayerMenuEntry::AddFriend:
        if (session_ != nullptr) session_->AddFriend(characterName_);
        return;
    case PlayerMenuEntry::Unfriend: {
        if (!hud_.confirm) return;
        std::wstring question = L"Are you sure you want to remove * from your friends list?";
        // The text holds one asterisk, so find succeeds; for account "Ann" the question reads
        // "remove Ann from your friends list?".
        question.replace(question.find(L'*'), 1, accountName_);
        // The answer goes to the session bound now, and only while the menu is still
        // bound to it: a session left or destroyed in between hears nothing.
        hud_.confirm(L"", question, L"Yes", L"No", true,
                     [bound = std::weak_ptr<Network::InstanceSession*>(bound_), chosen = session_,
                      account = accountName_] {
                         // The lock fails once the menu is gone, since bound_ holds the only
                         // lasting reference. The account was copied when asking, so a new target
                         // chosen meanwhile does not change who is removed.
                         const std::shared_ptr<Network::InstanceSession*> now = bound.lock();
                         if (now != nullptr && chosen != nullptr && *now == chosen) chosen->RemoveFriend(account);
                     });
        return;
    }
    case PlayerMenuEntry::Ignore:
        if (session_ != nullptr) session_->IgnorePlayer(characterName_);
        return;
    case PlayerMenuEntry::Trade:
        // 0 means that the last Fill found no such player in the area.
        if (session_ != nullptr && tradeTarget_ != 0) session_->RequestTrade(tradeTarget_);
        return;
    case PlayerMenuEntry::Report:
        if (!reportText_.empty() && hud_.report) hud_.report(reportData_, characterName_, reportText_);
        return;
    }
}

void PlayerContextMenu::OpenAt(UIRoot& root, const std::wstring& accountName, const std::wstring& characterName,
                               bool allowIgnore, bool allowTrade)
{
    // Filled before it is shown, so the menu opens with its final entries.
    SetPlayer(accountName, characterName, allowIgnore, allowTrade);
    Frame* rootFrame = root.GetRootFrame();
    if (rootFrame == nullptr) return;
    rootFrame->SetContextMenu(this);
    rootFrame->ShowContextMenu(root.GetMousePosition(), true);
}

void PlayerContextMenu::OpenForMessage(UIRoot& root, const std::wstring& reportText, const std::wstring& characterName,
                                       const std::wstring& accountName, const PlayerReportData& reportData)
{
    SetTarget(accountName, reportData, characterName, reportText, true, true);
    Frame* rootFrame = root.GetRootFrame();
    if (rootFrame == nullptr) return;
    rootFrame->SetContextMenu(this);
    rootFrame->ShowContextMenu(root.GetMousePosition(), true);
}

void PlayerContextMenu::OnPlayerChanged(const Network::KnownPlayerRecord& now, const Network::KnownPlayerRecord&)
{
    // The tests for empty names keep an unset name from matching a record whose name is empty too.
    const bool same = (!accountName_.empty() && now.playerName == accountName_) ||
                      (!characterName_.empty() && now.characterName == characterName_);
    if (!same) return;
    // Follows an account to its new character: with target "Ann" playing "Oak", a record of "Ann"
    // playing "Elm" makes later entries act on "Elm".
    characterName_ = now.characterName;
    Fill();
}

// Refills whoever changed, since membership and leadership both decide between Invite and Kick.
void PlayerContextMenu::OnPartyChanged(const Network::PartyRecord&) { Fill(); }
void PlayerContextMenu::OnFriendChanged(const std::wstring&, const bool&, const bool&) { Fill(); }
void PlayerContextMenu::OnFriendRemoved(const std::wstring&) { Fill(); }

}  // namespace UI
