// The social panel: the Friends, party and Public Parties tabs, the header box of the
// selected tab above them (the status box on Friends) and the invite bar below, with
// which a character name is invited as a friend or into the party.
#pragma once

#include "ingameui/windows/InGamePanel.h"

#include <cstdint>
#include <string>

namespace Network {
class InstanceSession;
struct PartyRecord;
}  // namespace Network

namespace UI {

class AdvancedLabel;
class ButtonBase;
class CreatePartyView;
class CurrentPartyView;
class FriendsList;
class Picture;
class Popup;
class PublicPartyList;
class PublicPartySearchBox;
class StatusMessageBox;
class TabContainerItemPopup;
class TextBox;
class VerticalLayout;

class SocialPanel : public InGamePanel {
public:
    static constexpr uint32_t kInviteMaxLength = 23;
    static constexpr float kInviteBarY = 1300.0f;

    SocialPanel();
    ~SocialPanel() override;
    SocialPanel(const SocialPanel&) = delete;
    SocialPanel& operator=(const SocialPanel&) = delete;

    void SetSession(Network::InstanceSession* session);
    void OnTabSelected(int32_t index);
    // Shows and fills the invite bar, or hides it for an empty label. An empty
    // placeholder keeps the one stored.
    void SetInviteBar(const std::wstring& label, const std::wstring& placeholder, const std::wstring& tooltip);
    void SendInvite();
    void OnVisibilityChanged() override;
    void OnScreenResized(ScreenSize size) override;

    Network::InstanceSession* Session() const { return session_; }
    TabContainerItemPopup& Tabs() const { return *tabs_; }
    int32_t FriendsTab() const { return friendsTab_; }
    int32_t PartyTab() const { return partyTab_; }
    int32_t PublicPartiesTab() const { return publicPartiesTab_; }
    StatusMessageBox& StatusBox() const { return *statusBox_; }
    CreatePartyView& PartyDescriptionBox() const { return *partyDescriptionBox_; }
    PublicPartySearchBox& PublicPartySearch() const { return *publicPartySearch_; }
    Picture& InviteBar() const { return *inviteBar_; }
    AdvancedLabel& InviteLabel() const { return *inviteLabel_; }
    TextBox& InviteNameBox() const { return *inviteNameBox_; }
    ButtonBase& InviteButton() const { return *inviteButton_; }
    const std::wstring& InvitePlaceholder() const { return invitePlaceholder_; }
    // The Friends tab's list; null while unbound.
    FriendsList* Friends() const;
    // The party tab's view and the Public Parties list; null while unbound.
    CurrentPartyView* PartyView() const;
    PublicPartyList* PublicParties() const;

private:
    // Places the shown invite bar's parts: the label left of the name box.
    void PlaceInviteBar();
    void RenamePartyTab(const Network::PartyRecord& party);
    void OnJoinedParty(const Network::PartyRecord&);
    void OnNameFocusGained(Control*);
    void OnNameFocusLost(Control*);
    void OnNameKeyDown(Control*, KeyEvent* event);
    void OnTabChosen(const int32_t& index, Frame* const&) { OnTabSelected(index); }
    void ShowPlaceholder();
    void OnKeywordsChanged(const std::wstring& keywords);
    // Closes the open public party entry (which stops watching it).
    void CollapsePublicParty();
    Control* PageChild(int32_t tab) const;

    const std::wstring friendsTabName_ = L"Friends";
    const std::wstring currentPartyTabName_ = L"Current Party";
    const std::wstring createPartyTabName_ = L"Create Party";
    const std::wstring publicPartiesTabName_ = L"Public Parties";
    Network::InstanceSession* session_ = nullptr;
    VerticalLayout* content_ = nullptr;
    TabContainerItemPopup* tabs_ = nullptr;
    int32_t friendsTab_ = -1;
    int32_t publicPartiesTab_ = -1;
    int32_t partyTab_ = -1;
    StatusMessageBox* statusBox_ = nullptr;
    CreatePartyView* partyDescriptionBox_ = nullptr;
    PublicPartySearchBox* publicPartySearch_ = nullptr;
    Picture* inviteBar_ = nullptr;
    AdvancedLabel* inviteLabel_ = nullptr;
    TextBox* inviteNameBox_ = nullptr;
    ButtonBase* inviteButton_ = nullptr;
    Popup* inviteTooltip_ = nullptr;
    std::wstring invitePlaceholder_ = L"Enter a character name...";
};

}  // namespace UI
