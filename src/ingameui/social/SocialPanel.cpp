// SocialPanel: tabs, header boxes and the invite bar.
#include "ingameui/social/SocialPanel.h"

#include "app/Strings.h"
#include "ingameui/social/CreatePartyView.h"
#include "ingameui/social/CurrentPartyView.h"
#include "ingameui/social/FriendsList.h"
#include "ingameui/social/PublicPartyEntry.h"
#include "ingameui/social/PublicPartyList.h"
#include "ingameui/social/SocialWidgets.h"
#include "ingameui/social/StatusMessageBox.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "ui/ImageReference.h"
#include "ui/InputEvents.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "ui/controls/TabContainer.h"
#include "ui/controls/TextBox.h"

#include <algorithm>

namespace UI {

namespace {

// Builds the social panel and binds its tabs to a network session. The constructor makes the parts
// that outlast a session, while SetSession creates the tab pages and removes them again; without a
// session the three tab indexes are -1. A chosen tab arrives in OnTabSelected, which picks the
// header box and the wording of the invite bar. SendInvite looks at the same selected tab to
// decide between a friend request and a party invitation.
constexpr int32_t kInviteEscape = 27, kInviteEnter = 13;

void CentreIn(Control& child) { child.CentreVertically(); }

}  // namespace

SocialPanel::SocialPanel()
    : InGamePanel(PanelPlacement::Left, L"Social", L"Art/2DArt/UIImages/IconSocialPanel", false, true)
{
    SetName(L"SocialPanel");
    Frame& parent = ContentFrame() != nullptr ? *ContentFrame() : static_cast<Frame&>(*this);
    content_ = AppendNew<VerticalLayout>(parent);
    content_->SetAutoSize(true, true);
    content_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    // The column changes its height as header boxes show and hide, so it is centred again on each
    // resize.
    content_->Resized.AddFixed([](Control* content) { content->CentreVertically(); });
    // Held until all children are added and put in order, so the column isn't laid out for the
    // states in between.
    content_->LockLayout();

    statusBox_ = AppendNew<StatusMessageBox>(*content_);
    statusBox_->SetVisible(false);
    partyDescriptionBox_ = AppendNew<CreatePartyView>(*content_);
    partyDescriptionBox_->SetVisible(false);
    publicPartySearch_ = AppendNew<PublicPartySearchBox>(*content_);
    publicPartySearch_->SetVisible(false);
    publicPartySearch_->KeywordsChanged.Add(this, &SocialPanel::OnKeywordsChanged);

    tabs_ = AppendNew<TabContainerItemPopup>(*content_);
    tabs_->SetName(L"socialTabContainer");
    FontDescription tabFont = WindowFont(L"$fontNameSmallcaps", L"$globalFontSizeNormal");
    tabs_->SetFont(tabFont);
    tabs_->SetForegroundColour(WindowColour(L"$globalLabelTextColour"));
    tabs_->SetSize(907.0f, 970.0f);
    tabs_->tab_alignment = kTabsCentre;
    tabs_->Layout();
    tabs_->TabSelected.Add(this, &SocialPanel::OnTabChosen);

    Frame* top = AppendNew<Frame>(*content_);
    const ImageReference topArt = SocialImage(L"Art/2DArt/UIImages/PanelFrameTop");
    top->SetBackgroundImage(topArt);
    top->SetSize(topArt.Width(), topArt.Height());
    Frame* bottom = AppendNew<Frame>(*content_);
    const ImageReference bottomArt = SocialImage(L"Art/2DArt/UIImages/PanelFrameBottom");
    bottom->SetBackgroundImage(bottomArt);
    bottom->SetSize(bottomArt.Width(), bottomArt.Height());
    for (Control* child : content_->Children().List()) {
        child->SetHorizontalAnchor(kAnchorCentre, 0.0f);
        child->SetMouseEnabled(child->IsMouseEnabled());
    }
    // Top to bottom: search box, description box, status box, the frame's top art, the
    // tabs, the bottom art; only one header box shows at a time.
    for (Control* first : {static_cast<Control*>(top), static_cast<Control*>(statusBox_),
                           static_cast<Control*>(partyDescriptionBox_), static_cast<Control*>(publicPartySearch_)})
        content_->Children().Add(0, first);
    content_->UnlockLayout();

    // A child of the panel and not of content_, so the column's layout doesn't place it;
    // PlaceInviteBar does.
    inviteBar_ = AppendNew<Picture>(*this);
    inviteBar_->SetImage(SocialImage(kSocialArt + L"SearchLine"), true);
    inviteBar_->SetY(kInviteBarY);
    inviteBar_->SetHorizontalAnchor(kAnchorInsideRight, 17.0f);

    inviteLabel_ = AppendNew<AdvancedLabel>(*inviteBar_);
    inviteLabel_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeNormal"));
    inviteLabel_->SetForegroundColour(WindowColour(L"$globalLabelTextColour"));
    inviteLabel_->SetAutoSize(true, true);

    inviteNameBox_ = AppendNew<TextBox>(*inviteBar_);
    inviteNameBox_->max_length = kInviteMaxLength;
    inviteNameBox_->SetBackgroundColour(WindowColour(L"$globalBackgroundColour"));
    inviteNameBox_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeNormal"));
    inviteNameBox_->SetFontItalic(true);
    inviteNameBox_->SetSize(360.0f, 1.3f * WindowNumber(L"$globalFontSizeNormal"));
    inviteNameBox_->SetHorizontalAnchor(kAnchorInsideRight, 76.0f);
    inviteNameBox_->FocusGained.Add(this, &SocialPanel::OnNameFocusGained);
    inviteNameBox_->FocusLost.Add(this, &SocialPanel::OnNameFocusLost);
    inviteNameBox_->KeyDown.Add(this, &SocialPanel::OnNameKeyDown);

    inviteButton_ = AppendNew<ButtonBase>(*inviteBar_, true);
    SetButtonArt(*inviteButton_, kButtonArt + L"SearchButton");
    inviteButton_->SetHorizontalAnchor(kAnchorInsideRight, 8.0f);
    inviteButton_->Clicked.AddFixed([this](Control*) { SendInvite(); });
    auto tooltip = std::make_unique<Popup>();
    inviteTooltip_ = tooltip.get();
    // The button takes the popup over; inviteTooltip_ stays as a plain pointer through which
    // SetInviteBar changes the text.
    inviteButton_->SetTooltipPart(1, tooltip.release());

    // An empty label hides the bar until a tab that uses it is selected.
    SetInviteBar(L"", L"", L"");
}

SocialPanel::~SocialPanel()
{
    // Takes the handlers off the session and removes the pages while the controls they use still
    // exist.
    SetSession(nullptr);
    publicPartySearch_->KeywordsChanged.Remove(this, &SocialPanel::OnKeywordsChanged);
}

// Gives the first child of a tab's page, or null for an index out of range, such as the -1 of an
// unbound panel. The getters below pass that null through dynamic_cast, so their callers must test
// the result.
Control* SocialPanel::PageChild(int32_t tab) const
{
    if (tab < 0 || tab >= tabs_->GetTabCount()) return nullptr;
    Frame* page = tabs_->Tabs()[static_cast<size_t>(tab)].page;
    return page->Children().Count() > 0 ? page->Children().At(0) : nullptr;
}

FriendsList* SocialPanel::Friends() const { return dynamic_cast<FriendsList*>(PageChild(friendsTab_)); }

CurrentPartyView* SocialPanel::PartyView() const { return dynamic_cast<CurrentPartyView*>(PageChild(partyTab_)); }

PublicPartyList* SocialPanel::PublicParties() const
{
    return dynamic_cast<PublicPartyList*>(PageChild(publicPartiesTab_));
}

void SocialPanel::OnKeywordsChanged(const std::wstring& keywords)
{
    if (PublicPartyList* list = PublicParties()) list->SetFilterText(keywords);
}

void SocialPanel::CollapsePublicParty()
{
    if (PublicPartyList* list = PublicParties())
        if (PublicPartyEntry* open = list->FindExpandedEntry()) open->Collapse();
}

// Unbinds the old session completely before the new one is stored, since the handlers have to be
// removed from the session they were added to. The header boxes are handed the new session at the
// end, null included.
void SocialPanel::SetSession(Network::InstanceSession* session)
{
    if (session_ != nullptr) {
        session_->PartyJoined.Remove(this, &SocialPanel::OnJoinedParty);
        session_->PartyChanged.Remove(this, &SocialPanel::RenamePartyTab);
        tabs_->RemoveAllTabs();
        friendsTab_ = partyTab_ = publicPartiesTab_ = -1;
    }
    session_ = session;
    if (session_ != nullptr) {
        session_->PartyJoined.Add(this, &SocialPanel::OnJoinedParty);
        session_->PartyChanged.Add(this, &SocialPanel::RenamePartyTab);
        // Finds a tab by its name. The lookups must run before RenamePartyTab, which may change
        // "Current Party" to "Create Party"; a later search for the old name would then give -1.
        const auto indexOf = [this](const std::wstring& name) {
            for (int32_t i = 0; i < tabs_->GetTabCount(); ++i)
                if (tabs_->Tabs()[static_cast<size_t>(i)].name == name) return i;
            return -1;
        };
        Frame* friends = tabs_->AddTab(friendsTabName_);
        friends->Children().Append(new FriendsList(session_));
        tabs_->AddTab(currentPartyTabName_)->Children().Append(new CurrentPartyView(session_));
        auto* publicParties = new PublicPartyList(session_);
        tabs_->AddTab(publicPartiesTabName_)->Children().Append(publicParties);
        // The search box outlives the session, so a new list starts with the keywords still in it.
        // The placeholder is ordinary text in the box and has to be turned into an empty filter
        // here.
        publicParties->SetFilterText(publicPartySearch_->KeywordsBox().GetText() == publicPartySearch_->Placeholder()
                                         ? std::wstring()
                                         : Utility::TrimWhitespace(publicPartySearch_->KeywordsBox().GetText()));
        friendsTab_ = indexOf(friendsTabName_);
        partyTab_ = indexOf(currentPartyTabName_);
        publicPartiesTab_ = indexOf(publicPartiesTabName_);
        tabs_->SelectTab(friendsTab_);
        // Needs partyTab_ to be set already, as it does nothing for -1.
        RenamePartyTab(session_->Party());
        // Called directly as well, so that the header box and the invite bar are right for the new
        // indexes whether or not SelectTab reports a change.
        OnTabSelected(friendsTab_);
    }
    statusBox_->SetSession(session_);
    partyDescriptionBox_->SetSession(session_);
    publicPartySearch_->SetSession(session_);
}

void SocialPanel::RenamePartyTab(const Network::PartyRecord& party)
{
    if (partyTab_ == -1) return;
    // Any other relation, an invitation included, counts as being outside a party and gives the
    // tab its "Create Party" name.
    const bool inParty =
        party.relation == Network::PartyRelation::Leader || party.relation == Network::PartyRelation::Member;
    tabs_->SetTabName(partyTab_, inParty ? currentPartyTabName_ : createPartyTabName_);
}

void SocialPanel::OnJoinedParty(const Network::PartyRecord&)
{
    if (partyTab_ != -1) tabs_->SelectTab(partyTab_);
}

void SocialPanel::OnTabSelected(int32_t index)
{
    // Leaving the public parties closes the open entry; selecting that same tab again leaves it
    // open.
    if (index != publicPartiesTab_) CollapsePublicParty();
    // All three boxes are hidden first, so each branch only has to show its own one.
    statusBox_->SetVisible(false);
    partyDescriptionBox_->SetVisible(false);
    publicPartySearch_->SetVisible(false);
    if (index == friendsTab_) {
        statusBox_->SetVisible(true);
        SetInviteBar(L"Friend Invite:", L"Enter a character name...", L"Click to send friend invite");
    } else if (index == partyTab_) {
        partyDescriptionBox_->SetVisible(true);
        SetInviteBar(L"Party Invite:", L"Enter a character name...", L"Click to send party invite");
    } else if (index == publicPartiesTab_) {
        // The list is asked for again each time the tab is selected.
        if (session_ != nullptr) session_->RequestPublicParties();
        publicPartySearch_->SetVisible(true);
        SetInviteBar(L"", L"", L"");
    } else {
        statusBox_->SetVisible(true);
        SetInviteBar(L"", L"", L"");
    }
}

// The placeholder is real text in the box, set apart by italics and colour. This is why the focus
// handlers and SendInvite compare the text with invitePlaceholder_.
void SocialPanel::ShowPlaceholder()
{
    inviteNameBox_->SetText(invitePlaceholder_);
    inviteNameBox_->SetFontItalic(true);
    inviteNameBox_->SetForegroundColour(InputTextColour(true));
}

// Filling the bar also replaces a half-typed name with the placeholder. For an empty label the
// function only hides the bar and leaves its texts alone.
void SocialPanel::SetInviteBar(const std::wstring& label, const std::wstring& placeholder, const std::wstring& tooltip)
{
    if (label.empty()) {
        inviteBar_->SetVisible(false);
        return;
    }
    // Stored before ShowPlaceholder, which reads it.
    if (!placeholder.empty()) invitePlaceholder_ = placeholder;
    inviteBar_->SetVisible(true);
    inviteLabel_->SetText(label);
    ShowPlaceholder();
    inviteTooltip_->SetText(tooltip);
    PlaceInviteBar();
}

void SocialPanel::PlaceInviteBar()
{
    // On a screen shorter than the bar's place the bar stays inside the panel, above its
    // bottom art.
    inviteBar_->SetY(std::min(kInviteBarY, GetHeight() - inviteBar_->GetHeight() - BottomImage().Height() - 8.0f));
    // The order matters: the label's x is worked out from its own measured width and from the
    // place its anchor gives the name box.
    inviteLabel_->ApplyAutoLayout();
    inviteNameBox_->ApplyHorizontalAnchor();
    inviteButton_->ApplyHorizontalAnchor();
    if (inviteLabel_->GetAnchorMode() == kAnchorNone)
        inviteLabel_->SetX(inviteNameBox_->GetX() - inviteLabel_->GetWidth() - 12.0f);
    for (Control* child : {static_cast<Control*>(inviteLabel_), static_cast<Control*>(inviteNameBox_),
                           static_cast<Control*>(inviteButton_)})
        CentreIn(*child);
}

void SocialPanel::OnScreenResized(ScreenSize size)
{
    InGamePanel::OnScreenResized(size);
    // The label's text measures anew at the new scale: the bar is placed again after
    // its parts have taken the screen's change.
    if (inviteBar_ != nullptr && inviteBar_->IsVisible()) PlaceInviteBar();
}

// Only the placeholder is cleared; a name typed earlier stays for further editing.
void SocialPanel::OnNameFocusGained(Control*)
{
    if (Utility::TrimWhitespace(inviteNameBox_->GetText()) != invitePlaceholder_) return;
    inviteNameBox_->SetText(L"");
    inviteNameBox_->SetFontItalic(false);
    inviteNameBox_->SetForegroundColour(InputTextColour(false));
}

void SocialPanel::OnNameFocusLost(Control*)
{
    // Blanks alone count as nothing typed and bring the placeholder back.
    if (Utility::TrimWhitespace(inviteNameBox_->GetText()).empty()) ShowPlaceholder();
}

// Escape is left unhandled so that others can act on it. Every other key is marked as handled
// while the box has the focus, and Enter sends the invitation.
void SocialPanel::OnNameKeyDown(Control*, KeyEvent* event)
{
    if (event->key == kInviteEscape) return;
    event->handled = true;
    if (event->key == kInviteEnter) SendInvite();
}

void SocialPanel::SendInvite()
{
    const std::wstring name = Utility::TrimWhitespace(inviteNameBox_->GetText());
    // The unchanged placeholder means that no name was entered.
    if (name == invitePlaceholder_) return;
    if (session_ != nullptr) {
        // On any other tab nothing is sent, though the box is still emptied below.
        const int32_t selected = tabs_->GetSelectedTab();
        if (selected == friendsTab_)
            session_->AddFriend(name);
        else if (selected == partyTab_)
            session_->InviteToParty(name);
    }
    // The text is emptied before the focus goes, so OnNameFocusLost finds a blank box and restores
    // the placeholder. The other way round the sent name would stay in the box.
    inviteNameBox_->SetText(L"");
    inviteNameBox_->DropFocus();
}

void SocialPanel::OnVisibilityChanged()
{
    InGamePanel::OnVisibilityChanged();
    if (IsVisible()) {
        // A party invitation the party view lists opens on the party tab (an invitation from a
        // leader the session does not know is not listed there).
        const CurrentPartyView* party = PartyView();
        if (partyTab_ != -1 && party != nullptr && party->InvitationsReceivedCategory().List().Children().Count() > 0)
            tabs_->SelectTab(partyTab_);
        return;
    }
    SetInviteBar(inviteLabel_->GetText(), L"", inviteTooltip_->GetText());
    // A hidden panel keeps no public party entry open, and so doesn't go on watching one.
    CollapsePublicParty();
}

}  // namespace UI
