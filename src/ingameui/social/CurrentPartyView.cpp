// CurrentPartyView: the party, its invitations and the received ones, as rows.
#include "ingameui/social/CurrentPartyView.h"

#include "app/Strings.h"
#include "ingameui/social/SocialWidgets.h"
#include "ingameui/windows/InvitationNotice.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Popup.h"
#include "ui/controls/ScrollableFrame.h"

namespace UI {

namespace {

// Turns the session's party and invitation records into rows of character bars with buttons, and
// turns clicks on those buttons into requests to the session. The constructor builds the four
// categories, subscribes to two session events and then fills the page from the current records.
// After that, each event empties the categories it concerns and builds their rows anew. A click
// changes no row itself: it only calls the session, and the page follows when an event arrives.
// Rows taken out wait in removed_ until the next Update, because the click being handled may come
// from one of them.
constexpr uint32_t kBarFlags = CharacterBar::kLeftCap | CharacterBar::kRightCap | CharacterBar::kTakesMouse;
const std::wstring kLeaveTooltip = L"Click to leave the party";

}  // namespace

std::wstring PartyCategoryTitle(int64_t count, const std::wstring& what)
{
    return L"- <colour:rgb(255,255,255)>{" + Utility::FormatInt64(count) + L"} " + what + L" -";
}

CurrentPartyView::CurrentPartyView(Network::InstanceSession* session) : session_(session)
{
    SetName(L"CurrentPartyView");
    SetAutoSpan(true, true);
    SetPropagateProperties(false);

    hint_ = AppendNew<AdvancedLabel>(*this);
    hint_->SetMaxWidth(kHintWidth);
    FontDescription hintFont = WindowFont(L"$fontName", L"$globalFontSizeNormal");
    hint_->SetFont(hintFont);
    hint_->SetFontItalic(true);
    hint_->SetForegroundColour(WindowColour(L"$globalLabelTextColour"));
    hint_->SetAutoSize(true, true);
    hint_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    hint_->SetMouseEnabled(false);
    hint_->SetText(L"To create a public party, enter a description in the box above.\n"
                   L"To create a private party, invite another player by typing their name in the box below.");

    layout_ = AddScrollingList(*this, &scroll_);

    leader_ = AppendNew<SocialCategory>(*layout_);
    leader_->SetTitle(L"- Leader -");
    members_ = AppendNew<SocialCategory>(*layout_);
    members_->SetTitle(PartyCategoryTitle(0, L"Members"));
    sent_ = AppendNew<SocialCategory>(*layout_);
    sent_->SetTitle(PartyCategoryTitle(0, L"Invitations Sent"));
    received_ = AppendNew<SocialCategory>(*layout_);
    received_->SetTitle(PartyCategoryTitle(0, L"Invitations Received"));
    // The received category is left out on purpose of the loop: it stays visible even when its
    // count is 0, while these three appear only when a refresh finds something for them.
    for (SocialCategory* hidden : {leader_, members_, sent_}) hidden->SetVisible(false);

    // Without a session the page stops here with the hint showing and no rows. The button handlers
    // check session_ again for the same reason.
    if (session_ == nullptr) return;
    // The events report changes only, so the records already present are read by hand below. That
    // must come after the categories exist, as both refreshes write into them.
    session_->PartyChanged.Add(this, &CurrentPartyView::OnPartyChanged);
    session_->InvitationsChanged.Add(this, &CurrentPartyView::OnInvitationsChanged);
    RefreshInvitations(session_->Invitations());
    Refresh(session_->Party());
}

CurrentPartyView::~CurrentPartyView()
{
    // The session holds a pointer to this page for each handler, and an event after destruction
    // would call into freed memory. The session must therefore outlive the page.
    if (session_ != nullptr) {
        session_->PartyChanged.Remove(this, &CurrentPartyView::OnPartyChanged);
        session_->InvitationsChanged.Remove(this, &CurrentPartyView::OnInvitationsChanged);
    }
}

void CurrentPartyView::OnResized()
{
    Frame::OnResized();
    // The constructor anchors the hint horizontally only; its vertical place is set here, after
    // the base class has dealt with the new size.
    hint_->CentreVertically();
}

void CurrentPartyView::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    // Cleared after the base update has returned, so no row is destroyed while the page's children
    // are still being updated.
    removed_.clear();
}

void CurrentPartyView::ClearRows(SocialCategory& category)
{
    VerticalLayout& list = category.List();
    // Rows are taken from the end, so the index stays valid as the list shrinks. Once detached, a
    // row is owned by removed_ alone.
    while (list.Children().Count() > 0) {
        Control* row = list.Children().At(list.Children().Count() - 1);
        list.Children().Remove(row);
        // A row's button may be the one whose click led here: it lives to the next update.
        removed_.emplace_back(row);
    }
}

void CurrentPartyView::Refresh(const Network::PartyRecord& party)
{
    using Network::PartyRelation;
    hint_->SetVisible(party.relation != PartyRelation::Leader && party.relation != PartyRelation::Member);
    for (SocialCategory* category : {leader_, members_, sent_}) ClearRows(*category);

    // The member records are the session's, read now; none is kept.
    const Network::KnownPlayerRecord* leader = nullptr;
    // The leader is found by playerName, whereas the local player, kicks and cancellations go by
    // characterName. If no member matches, leader stays null: the leader category stays hidden and
    // localLeads is false, so no Kick button is made.
    for (const Network::PartyMember& member : party.members)
        if (member.player != nullptr && member.player->playerName == party.leaderName) {
            leader = member.player;
            break;
        }
    const std::wstring local = LocalCharacterName(session_);
    const bool localLeads = leader != nullptr && leader->characterName == local;

    leader_->SetVisible(leader != nullptr);
    if (leader != nullptr) {
        CharacterBar* bar = AddMemberBar(*leader, *leader_);
        if (localLeads) AddLeaveButton(L"", *bar, party.id, kLeaveTooltip);
    }

    int64_t invited = 0, joined = 0;
    // Only the Invited and Member relations make rows here, so a leader listed with the Leader
    // relation is neither shown twice nor counted. With leader A and members B and C, the title
    // reads {2}; A sees Leave on their own row and Kick on the other two, while B sees only Leave
    // on B's row.
    for (const Network::PartyMember& member : party.members) {
        if (member.player == nullptr) continue;
        const std::wstring& name = member.player->characterName;
        if (member.relation == PartyRelation::Invited) {
            ++invited;
            CharacterBar* bar = AddMemberBar(*member.player, *sent_);
            // Withdrawing an invitation is the same session request as a kick; only the label and
            // tooltip differ.
            AddKickButton(L"Cancel", *bar, name, L"Click to cancel your party invitation to " + name);
        } else if (member.relation == PartyRelation::Member) {
            ++joined;
            CharacterBar* bar = AddMemberBar(*member.player, *members_);
            if (name == local)
                AddLeaveButton(L"", *bar, party.id, kLeaveTooltip);
            else if (localLeads)
                AddKickButton(L"", *bar, name, L"Click to kick " + name + L" from the party");
        }
    }
    // A category with no rows is hidden and keeps its old title, which is replaced before it is
    // shown again.
    members_->SetVisible(joined > 0);
    if (joined > 0) members_->SetTitle(PartyCategoryTitle(joined, L"Members"));
    sent_->SetVisible(invited > 0);
    if (invited > 0) sent_->SetTitle(PartyCategoryTitle(invited, L"Invitations Sent"));
}

void CurrentPartyView::RefreshInvitations(const std::vector<Network::PartyRecord>& invitations)
{
    ClearRows(*received_);
    int64_t count = 0;
    VerticalLayout& list = received_->List();
    for (const Network::PartyRecord& invitation : invitations) {
        // An invitation whose leader the session does not know gets no row and is not counted: of
        // three invitations with one unknown leader, the title says {2}.
        if (session_ == nullptr || session_->FindPlayerByName(invitation.leaderName) == nullptr) continue;
        ++count;
        auto* bar = AppendNew<CharacterBar>(list, invitation.leaderName, session_, kBarFlags);
        bar->SetWidth(list.GetWidth());
        bar->SetAutoSpan(true, false);
        auto* answer = AppendNew<InvitationNotice>(list, L"", L"");
        answer->SetHorizontalAnchor(kAnchorCentre, 0.0f);
        // The id is copied because the handlers run long after this loop, when the invitation
        // record may be gone. Declining uses LeaveParty with the invitation's id.
        const uint32_t id = invitation.id;
        answer->Accepted.AddFixed([this, id] {
            if (session_ != nullptr) session_->JoinParty(id);
        });
        answer->Declined.AddFixed([this, id] {
            if (session_ != nullptr) session_->LeaveParty(id);
        });
    }
    received_->SetTitle(PartyCategoryTitle(count, L"Invitations Received"));
}

CharacterBar* CurrentPartyView::AddMemberBar(const Network::KnownPlayerRecord& player, SocialCategory& category)
{
    VerticalLayout& list = category.List();
    auto* bar = AppendNew<CharacterBar>(list, player.playerName, session_, kBarFlags);
    bar->SetWidth(list.GetWidth());
    bar->SetAutoSpan(true, false);
    return bar;
}

Button* CurrentPartyView::AddBarButton(CharacterBar& bar, const std::wstring& label, const std::wstring& tooltip)
{
    auto* button = AppendNew<Button>(bar, true);
    button->SetText(label);
    if (AdvancedLabel* text = button->Label()) {
        const FontDescription& was = text->GetFont();
        // Everything but the size is carried over from the button's present font.
        text->SetFont(FontDescription(was.FaceName(), was.Bold(), was.Italic(),
                                      static_cast<uint16_t>(WindowNumber(L"$globalFontSizeSmall")), was.Scale(),
                                      was.Fixed()));
    }
    button->SetWidth(kButtonWidth);
    button->SetHorizontalAnchor(kAnchorInsideRight, kButtonOffset);
    button->CentreVertically();
    if (!tooltip.empty()) {
        auto popup = std::make_unique<Popup>();
        popup->SetText(tooltip);
        // The popup passes from the unique_ptr to the button; an empty tooltip makes no popup at
        // all.
        button->SetTooltipPart(1, popup.release());
    }
    return button;
}

Button* CurrentPartyView::AddLeaveButton(const std::wstring& label, CharacterBar& bar, uint32_t partyId,
                                         const std::wstring& tooltip)
{
    // An empty label stands for the default text, which is why Refresh passes L"" for its Leave
    // buttons.
    Button* button = AddBarButton(bar, label.empty() ? L"Leave" : label, tooltip);
    button->Clicked.AddFixed([this, partyId](Control*) {
        if (session_ != nullptr) session_->LeaveParty(partyId);
    });
    return button;
}

Button* CurrentPartyView::AddKickButton(const std::wstring& label, CharacterBar& bar, const std::wstring& characterName,
                                        const std::wstring& tooltip)
{
    Button* button = AddBarButton(bar, label.empty() ? L"Kick" : label, tooltip);
    // The handler owns its own copy of the name, since the player record may change or vanish
    // before the click. Sharing it makes a copy of the handler copy a pointer, not the text.
    const auto name = std::make_shared<const std::wstring>(characterName);
    button->Clicked.AddFixed([this, name](Control*) {
        if (session_ != nullptr) session_->KickFromParty(*name);
    });
    return button;
}

}  // namespace UI
