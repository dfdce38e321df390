// The party tab's page: the party the local player leads or belongs to (its leader, its
// members and the invitations sent for it), the party invitations received, and the
// buttons that answer them: Leave, Kick, Cancel, Accept and Decline. Out of a party a
// hint tells how parties are made. Rows are rebuilt from the session's records at every
// party or invitation change; a member without a known player has no row.
#pragma once

#include "ui/Frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Network {
class InstanceSession;
struct KnownPlayerRecord;
struct PartyRecord;
}  // namespace Network

namespace UI {

class AdvancedLabel;
class Button;
class CharacterBar;
class ScrollableFrame;
class SocialCategory;
class VerticalLayout;

class CurrentPartyView : public Frame {
public:
    static constexpr float kHintWidth = 788.0f;
    static constexpr float kButtonWidth = 115.0f;
    static constexpr float kButtonOffset = 32.0f;

    explicit CurrentPartyView(Network::InstanceSession* session);
    ~CurrentPartyView() override;
    CurrentPartyView(const CurrentPartyView&) = delete;
    CurrentPartyView& operator=(const CurrentPartyView&) = delete;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void OnResized() override;
    // Rows replaced by a refresh are deleted here, outside the event that replaced them.
    void Update(float now, float elapsed) override;

    void Refresh(const Network::PartyRecord& party);
    void RefreshInvitations(const std::vector<Network::PartyRecord>& invitations);
    CharacterBar* AddMemberBar(const Network::KnownPlayerRecord& player, SocialCategory& category);
    Button* AddLeaveButton(const std::wstring& label, CharacterBar& bar, uint32_t partyId, const std::wstring& tooltip);
    Button* AddKickButton(const std::wstring& label, CharacterBar& bar, const std::wstring& characterName,
                          const std::wstring& tooltip);

    Network::InstanceSession* Session() const { return session_; }
    SocialCategory& LeaderCategory() const { return *leader_; }
    SocialCategory& MembersCategory() const { return *members_; }
    SocialCategory& InvitationsSentCategory() const { return *sent_; }
    SocialCategory& InvitationsReceivedCategory() const { return *received_; }
    AdvancedLabel& Hint() const { return *hint_; }

private:
    void OnPartyChanged(const Network::PartyRecord& party) { Refresh(party); }
    void OnInvitationsChanged(const std::vector<Network::PartyRecord>& invitations) { RefreshInvitations(invitations); }
    // Takes every row out of the category's list; they are deleted at the next update.
    void ClearRows(SocialCategory& category);
    Button* AddBarButton(CharacterBar& bar, const std::wstring& label, const std::wstring& tooltip);

    Network::InstanceSession* session_ = nullptr;
    AdvancedLabel* hint_ = nullptr;
    ScrollableFrame* scroll_ = nullptr;
    VerticalLayout* layout_ = nullptr;
    SocialCategory* leader_ = nullptr;
    SocialCategory* members_ = nullptr;
    SocialCategory* sent_ = nullptr;
    SocialCategory* received_ = nullptr;
    std::vector<std::unique_ptr<Control>> removed_;
};

// The category title with its count: "- <colour:rgb(255,255,255)>{N} WHAT -".
std::wstring PartyCategoryTitle(int64_t count, const std::wstring& what);

}  // namespace UI
