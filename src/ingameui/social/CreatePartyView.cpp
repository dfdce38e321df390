// CreatePartyView: the description box, its button and the one request it sends.
#include "ingameui/social/CreatePartyView.h"

#include "app/Strings.h"
#include "ingameui/social/SocialWidgets.h"
#include "ingameui/social/StatusMessageBox.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "ui/ImageReference.h"
#include "ui/InputEvents.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/TextBox.h"

namespace UI {

namespace {

// Lets a party be created, made public, renamed or made private through one text box and one
// button. The session's party record decides the mode and whether the local character leads, and
// from these come the button's label, its tooltip and what a click does. Typing only changes how
// the box and button look; Commit sends the text to the session. The mode stays as it was until
// OnPartyChanged receives the next record.
constexpr int32_t kEscape = 27, kEnter = 13;
// UpdateCommitTooltip puts the typed text in place of the star; a template without one is shown as
// it stands.
const std::wstring kCreateTemplate = L"Click to create a public party named \"*\"";
const std::wstring kMakePublicTemplate = L"Click to make party public with name \"*\"";
const std::wstring kRenameTemplate = L"Click to rename the party to \"*\"";
const std::wstring kMakePrivateTemplate = L"Click to make party private";

}  // namespace

CreatePartyView::CreatePartyView()
{
    SetName(L"CreatePartyView");
    const CommitLine parts = BuildCommitLine(*this, kMaxLength);
    box_ = parts.box;
    commit_ = parts.button;
    box_->TextChanged.Add(this, &CreatePartyView::OnBoxTextChanged);
    box_->FocusGained.Add(this, &CreatePartyView::OnBoxFocusGained);
    box_->FocusLost.Add(this, &CreatePartyView::OnBoxFocusLost);
    box_->KeyDown.Add(this, &CreatePartyView::OnBoxKeyDown);
    box_->KeyUp.Add(this, &CreatePartyView::OnBoxKeyUp);

    // Stays disabled until SetSession delivers a first party record and OnPartyChanged decides who
    // may use it.
    commit_->SetEnabled(false);
    commit_->Clicked.AddFixed([this](Control*) { Commit(); });
    box_->SetText(placeholder_);
}

// Unsubscribes from the session, which could otherwise call back into a destroyed view.
CreatePartyView::~CreatePartyView() { SetSession(nullptr); }

void CreatePartyView::SetSession(Network::InstanceSession* session)
{
    // Removing before adding keeps a single subscription even when the same session is set again.
    if (session_ != nullptr) session_->PartyChanged.Remove(this, &CreatePartyView::OnSessionPartyChanged);
    session_ = session;
    if (session_ == nullptr) return;
    session_->PartyChanged.Add(this, &CreatePartyView::OnSessionPartyChanged);
    // Takes in the party as it stands now, since the callback reports only later changes.
    OnPartyChanged(session_->Party());
}

std::wstring CreatePartyView::Description() const { return session_ != nullptr ? session_->Party().text : std::wstring(); }

// Trimmed, so typing "Raid " over the description "Raid" does not count as a rename.
std::wstring CreatePartyView::Typed() const { return Utility::TrimWhitespace(box_->GetText()); }

Label* CreatePartyView::CommitTooltip() const { return dynamic_cast<Label*>(commit_->GetTooltipPart(1)); }

void CreatePartyView::SetCommit(const wchar_t* label, const std::wstring& tooltipTemplate)
{
    commit_->SetText(label);
    tooltipTemplate_ = tooltipTemplate;
}

void CreatePartyView::ShowDescriptionOrPlaceholder()
{
    const std::wstring description = Description();
    box_->SetText(description.empty() ? placeholder_ : description);
}

// Mode and leadership are settled before the box text is set, because OnTextChanged reads both.
void CreatePartyView::OnPartyChanged(const Network::PartyRecord& party)
{
    if (party.id != 0) {
        // A party counts as public exactly when it has a description.
        mode_ = party.text.empty() ? Mode::Private : Mode::Public;
        const std::wstring local = LocalCharacterName(session_);
        isLocalLeader_ = false;
        // The leader's player name alone is not enough: that member must also be playing the local
        // character. Members without player data are skipped.
        for (const Network::PartyMember& member : party.members)
            if (member.player != nullptr && member.player->playerName == party.leaderName &&
                member.player->characterName == local)
                isLocalLeader_ = true;
        box_->SetEnabled(isLocalLeader_);
        commit_->SetEnabled(isLocalLeader_);
        if (mode_ == Mode::Private)
            SetCommit(L"Make Public", kMakePublicTemplate);
        else
            SetCommit(L"Make Private", kMakePrivateTemplate);
        box_->SetText(party.text.empty() ? placeholder_ : party.text);
    } else {
        mode_ = Mode::NoParty;
        isLocalLeader_ = false;
        box_->SetEnabled(true);
        commit_->SetEnabled(true);
        SetCommit(L"Create Public", kCreateTemplate);
        box_->SetText(placeholder_);
    }
    UpdateCommitTooltip();
    box_->DropFocus();
}

void CreatePartyView::OnTextChanged()
{
    const std::wstring text = Typed();
    const std::wstring description = Description();
    if (mode_ == Mode::Public && isLocalLeader_) {
        // With the description "Raid", typing "Raid 2" offers the rename, and typing "Raid" again
        // brings back Make Private.
        if (text != description && text != placeholder_)
            SetCommit(L"Rename Party", kRenameTemplate);
        else
            SetCommit(L"Make Private", kMakePrivateTemplate);
    }
    UpdateCommitTooltip();
    // The argument is false only for non-empty text equal to the current description.
    box_->SetForegroundColour(InputTextColour(!(!text.empty() && text == description)));
    box_->SetFontItalic(text == placeholder_ || text == description);
}

void CreatePartyView::UpdateCommitTooltip()
{
    const std::wstring text = Typed();
    // With no name to show, the tooltip part is removed; the label is built again once there is
    // text.
    if (text.empty() || text == placeholder_) {
        commit_->DeleteTooltipPart(1);
        return;
    }
    std::wstring tooltip = tooltipTemplate_;
    // Only the first star is replaced, so a star inside the typed name stays: "Raid" gives: Click
    // to rename the party to "Raid".
    if (const size_t star = tooltip.find(L'*'); star != std::wstring::npos) tooltip.replace(star, 1, text);
    Label* label = CommitTooltip();
    if (label == nullptr) {
        auto made = std::make_unique<Label>();
        made->SetFont(WindowFont(L"$fontName", L"$globalFontSizeNormal"));
        made->SetBackgroundColour(WindowColour(L"$globalBackgroundColour"));
        made->SetForegroundColour(0xFFFFFFFFu);
        made->SetAutoSize(true, true);
        label = made.get();
        commit_->SetTooltipPart(1, made.release());
    }
    label->SetText(tooltip);
}

void CreatePartyView::OnBoxFocusGained(Control*)
{
    // Only the placeholder is cleared; an existing description stays for editing.
    if (Typed() == placeholder_) box_->SetText(L"");
}

void CreatePartyView::OnBoxKeyDown(Control*, KeyEvent* event)
{
    // Escape is left unhandled so that it can travel on, while other keys stop here and do not act
    // elsewhere as well.
    if (event->key == kEscape) {
        box_->SetText(placeholder_);
        return;
    }
    event->handled = true;
    if (event->key == kEnter) Commit();
}

void CreatePartyView::OnBoxKeyUp(Control*, KeyEvent* event)
{
    // Mirrors OnBoxKeyDown, so both halves of a key press are treated alike.
    if (event->key != kEscape) event->handled = true;
}

void CreatePartyView::Commit()
{
    const std::wstring text = Typed();
    switch (mode_) {
    case Mode::NoParty:
        if (text != placeholder_ && session_ != nullptr) session_->SetPartyDescription(text);
        box_->DropFocus();
        return;
    case Mode::Private:
        if (isLocalLeader_ && text != placeholder_ && session_ != nullptr) session_->SetPartyDescription(text);
        return;
    case Mode::Public:
        if (!isLocalLeader_ || session_ == nullptr) return;
        // The same test as in OnTextChanged, so the click does what the label says; sending an
        // empty description makes the party private.
        if (text != Description() && text != placeholder_)
            session_->SetPartyDescription(text);
        else
            session_->SetPartyDescription(L"");
        return;
    }
}

}  // namespace UI
