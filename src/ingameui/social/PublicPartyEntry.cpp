// PublicPartyEntry: a public party's line and its member area.
#include "ingameui/social/PublicPartyEntry.h"

#include "ingameui/social/SocialWidgets.h"
#include "ingameui/windows/WindowConstants.h"
#include "ui/ImageReference.h"
#include "ui/InputEvents.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/CollapsableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"

#include <algorithm>

namespace UI {

namespace {

const std::wstring kInactiveLine = kSocialArt + L"PartyLineInactive";
const std::wstring kActiveLine = kSocialArt + L"PartyLineActive";
constexpr float kJoinWidth = 121.0f, kJoinHeight = 47.0f, kJoinOffset = 38.0f;

std::wstring Number(uint32_t value) { return std::to_wstring(value); }

}  // namespace

PublicPartyEntry::PublicPartyEntry(Network::InstanceSession* session, const Network::PublicPartyRecord& summary)
    : id_(summary.partyId),
      description_(summary.description),
      memberCount_(summary.memberCount),
      minLevel_(summary.levelFrom),
      maxLevel_(summary.levelTo),
      session_(session)
{
    SetName(L"PublicPartyEntry");
    SetMouseEnabled(true);
    SetPropagateProperties(false);
    SetAutoSize(true, true);

    headerLine_ = AppendNew<Frame>(*this);
    headerLine_->SetMouseEnabled(false);
    SetLineArt(kInactiveLine);

    headerColumn_ = AppendNew<HorizontalLayout>(*headerLine_);
    headerColumn_->SetAutoSize(true, true);
    headerColumn_->SetMouseEnabled(false);
    headerColumn_->Resized.AddFixed([](Control* column) { column->CentreVertically(); });

    descriptionLabel_ = AppendNew<Label>(*headerColumn_);
    descriptionLabel_->SetForegroundColour(WindowColour(L"$globalTitleTextColour"));
    descriptionLabel_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeNormal"));
    descriptionLabel_->SetShadowColour(0xFF000000u);
    descriptionLabel_->SetPadding(35.0f, 0.0f, 0.0f, 0.0f);
    descriptionLabel_->SetAutoSize(false, true);
    descriptionLabel_->SetMouseEnabled(false);
    for (AdvancedLabel** label : {&playersLabel_, &levelLabel_}) {
        *label = AppendNew<AdvancedLabel>(*headerColumn_);
        (*label)->SetForegroundColour(WindowColour(L"$globalTitleTextColour"));
        (*label)->SetFont(WindowFont(L"$fontName", L"$globalFontSizeSmall"));
        (*label)->SetPadding(10.0f, 0.0f, 0.0f, 0.0f);
        (*label)->SetAutoSize(true, true);
        (*label)->SetMouseEnabled(false);
    }

    joinButton_ = AppendNew<Button>(*headerLine_, true);
    joinButton_->SetText(L"Join");
    joinButton_->SetSize(kJoinWidth, kJoinHeight);
    joinButton_->SetHorizontalAnchor(kAnchorInsideRight, kJoinOffset);
    joinButton_->SetVisible(false);
    UpdateJoinEnabled();
    joinButton_->Clicked.AddFixed([this](Control*) {
        if (session_ != nullptr) session_->JoinParty(id_);
    });

    details_ = AppendNew<CollapsableFrame>(*this);
    details_->SetAutoSize(false, true);
    details_->SetCollapsed(true);
    details_->SetY(headerLine_->GetY() + headerLine_->GetHeight());
    details_->SetWidth(headerLine_->GetWidth());
    details_->Collapsed.Add(this, &PublicPartyEntry::OnDetailsCollapsed);
    details_->Expanded.Add(this, &PublicPartyEntry::OnDetailsExpanded);

    detailsList_ = AppendNew<VerticalLayout>(*details_);
    detailsList_->SetAutoSize(false, true);
    detailsList_->SetWidth(details_->GetWidth());
    detailsList_->SetBackgroundColour(WindowColour(L"$globalBackgroundColour"));

    RefreshTextsAndLine();
}

PublicPartyEntry::~PublicPartyEntry()
{
    details_->Collapsed.Remove(this, &PublicPartyEntry::OnDetailsCollapsed);
    details_->Expanded.Remove(this, &PublicPartyEntry::OnDetailsExpanded);
}

void PublicPartyEntry::Prefetch(PrefetchStage stage) const
{
    switch (stage) {
    case kPrefetchFields:
        __builtin_prefetch(this);
        __builtin_prefetch(reinterpret_cast<const char*>(this) + 64);
        __builtin_prefetch(&id_);
        return;
    case kPrefetchEntry:
        PrefetchPlacement();
        __builtin_prefetch(&id_);
        __builtin_prefetch(&headerLine_);
        __builtin_prefetch(&countsShown_);
        return;
    case kPrefetchControls: {
        __builtin_prefetch(description_.data());
        // The labels are placed; of the line, the column and the button only what is read:
        // the line's width, the column's head, size and layout lock (the first field
        // behind its frame), the button's flags.
        for (const Control* label : {static_cast<const Control*>(descriptionLabel_), static_cast<const Control*>(playersLabel_),
                                     static_cast<const Control*>(levelLabel_)})
            label->PrefetchPlacement();
        __builtin_prefetch(&descriptionLabel_->GetText());
        const auto at = [](const Control* control, size_t offset) {
            __builtin_prefetch(reinterpret_cast<const char*>(control) + offset);
        };
        at(headerLine_, 0);
        at(headerLine_, sizeof(Control));
        at(headerColumn_, 0);
        at(headerColumn_, sizeof(Control));
        at(headerColumn_, sizeof(Frame));
        at(joinButton_, 64);
        return;
    }
    case kPrefetchTexts:
        __builtin_prefetch(descriptionLabel_->GetText().data());
        __builtin_prefetch(headerColumn_->Children().List().data());
        return;
    }
}

void PublicPartyEntry::SetLineArt(const std::wstring& name)
{
    if (lineArt_ == &name) return;
    lineArt_ = &name;
    const ImageReference art = SocialImage(name);
    headerLine_->SetBackgroundImage(art);
    headerLine_->SetSize(art.Width(), art.Height());
}

// The label shows the description as it stands (every change of it sets the label's
// text at once); the entry's own copy is read, not the label's, since the list sorts and
// filters by it and the label lies elsewhere in memory.
const std::wstring& PublicPartyEntry::GetDescription() const { return description_; }

bool PublicPartyEntry::IsExpanded() const { return expanded_; }

void PublicPartyEntry::UpdateJoinEnabled()
{
    // Told only of a change: enabling also sets the button's saturation, which a list
    // message need not reach for each entry.
    const bool enabled = session_ == nullptr || session_->Party().id != id_;
    if (joinButton_->IsEnabled() != enabled) joinButton_->SetEnabled(enabled);
}

void PublicPartyEntry::OnMouseDown(MouseEvent& event)
{
    if (event.button != kMouseLeft) return;
    event.handled = true;
    if (!expanded_)
        Expand();
    else
        Collapse();
}

void PublicPartyEntry::Expand() { details_->SetCollapsed(false); }

void PublicPartyEntry::Collapse() { details_->SetCollapsed(true); }

void PublicPartyEntry::OnDetailsExpanded(Control*)
{
    expanded_ = true;
    if (firstExpansion_) {
        firstExpansion_ = false;
        if (detailsList_->Children().FindByName(L"spinner") == nullptr) {
            auto* spinner = AppendNew<LoadingSpinner>(*detailsList_);
            spinner->SetName(L"spinner");
            spinner->SetHorizontalAnchor(kAnchorCentre, 0.0f);
            spinner->SetY(spinner->GetHeight() / 2.0f + 5.0f);
        }
    }
    RefreshLine();
    Expanded.Invoke(this);
}

void PublicPartyEntry::OnDetailsCollapsed(Control*)
{
    expanded_ = false;
    RefreshLine();
    Collapsed.Invoke(this);
}

Network::PartyRecord PublicPartyEntry::Details() const
{
    Network::PartyRecord record = detailsRecord_;
    for (size_t i = 0; i < record.members.size() && i < detailsAccounts_.size(); ++i)
        record.members[i].player = detailsAccounts_[i].empty() ? nullptr : FindAccount(session_, detailsAccounts_[i]);
    return record;
}

void PublicPartyEntry::SetDetails(const Network::PartyRecord& record)
{
    holdsDetails_ = true;
    detailsRecord_ = record;
    detailsAccounts_.clear();
    for (Network::PartyMember& member : detailsRecord_.members) {
        detailsAccounts_.push_back(member.player != nullptr ? member.player->playerName : std::wstring());
        member.player = nullptr;
    }
    while (detailsList_->Children().Count() > 0) detailsList_->Children().RemoveAt(detailsList_->Children().Count() - 1);
    memberCount_ = static_cast<uint8_t>(std::min<size_t>(record.members.size(), 255));
    uint8_t lowest = 255, highest = 0;
    for (const Network::PartyMember& member : record.members) {
        // A member the session does not know has no level and no bar.
        if (member.player == nullptr) continue;
        const auto level = static_cast<uint8_t>(member.player->level & 0xFF);
        lowest = std::min(lowest, level);
        highest = std::max(highest, level);
        auto* bar = AppendNew<CharacterBar>(*detailsList_, member.player->playerName, session_, kBarFlags);
        bar->SetWidth(detailsList_->GetWidth());
        bar->SetAutoSpan(true, false);
    }
    if (lowest <= highest) {
        minLevel_ = lowest;
        maxLevel_ = highest;
    }
    UpdateJoinEnabled();
    RefreshTextsAndLine();
}

void PublicPartyEntry::SetSummary(const Network::PublicPartyRecord& summary)
{
    description_ = summary.description;
    memberCount_ = summary.memberCount;
    minLevel_ = summary.levelFrom;
    maxLevel_ = summary.levelTo;
    // An entry neither opened nor given members since its last summary has none to
    // forget: a list message then leaves its member area alone.
    if (!firstExpansion_ || holdsDetails_) {
        holdsDetails_ = false;
        detailsRecord_ = Network::PartyRecord();
        detailsAccounts_.clear();
        while (detailsList_->Children().Count() > 0) detailsList_->Children().RemoveAt(detailsList_->Children().Count() - 1);
    }
    firstExpansion_ = true;
    UpdateJoinEnabled();
    // A closed line that shows these counts already, its description as wide as the line
    // leaves it, stands as a new entry's would but for the description's text: its labels
    // stand where the column lays them out, which centring them and laying the column out
    // again gives back. Only the text is written then, and the line refreshed in full
    // when the description's size changes.
    if (!expanded_ && lineArt_ == &kInactiveLine && CountsShown(WindowColour(L"$numberColour")) &&
        descriptionLabel_->GetWidth() == ClosedDescriptionWidth()) {
        const PointF size = descriptionLabel_->GetSize();
        headerColumn_->LockLayout();
        descriptionLabel_->SetText(description_);
        if (!(descriptionLabel_->GetSize() == size)) {
            RefreshTexts();
            RefreshLine();
        }
        headerColumn_->UnlockLayout();
        return;
    }
    RefreshTextsAndLine();
}

bool PublicPartyEntry::CountsShown(uint32_t colour) const
{
    return countsShown_ && colour == countsColour_ && memberCount_ == countsMembers_ && minLevel_ == countsMinLevel_ &&
           maxLevel_ == countsMaxLevel_;
}

float PublicPartyEntry::ClosedDescriptionWidth() const
{
    const float labels = playersLabel_->GetWidth() + levelLabel_->GetWidth();
    return std::max(0.0f, headerLine_->GetWidth() - kJoinOffset - labels - 55.0f);
}

void PublicPartyEntry::RefreshTexts()
{
    descriptionLabel_->SetText(description_);
    descriptionLabel_->CentreVertically();
    const uint32_t colour = WindowColour(L"$numberColour");
    if (CountsShown(colour)) return;
    countsShown_ = true;
    countsColour_ = colour;
    countsMembers_ = memberCount_;
    countsMinLevel_ = minLevel_;
    countsMaxLevel_ = maxLevel_;
    const std::wstring prefix = L"<colour:argb(" + Number(colour >> 24) + L"," + Number((colour >> 16) & 0xFF) + L"," +
                                Number((colour >> 8) & 0xFF) + L"," + Number(colour & 0xFF) + L")>";
    playersLabel_->SetText(L"players " + prefix + L"{" + Number(memberCount_) + L"/" + Number(kPartySize) + L"}");
    levelLabel_->SetText(L"level " + prefix + L"{" + Number(minLevel_) +
                         (minLevel_ == maxLevel_ ? std::wstring() : L"-" + Number(maxLevel_)) + L"}");
}

void PublicPartyEntry::RefreshTextsAndLine()
{
    // Each label's new size and place would lay the column out again: once, at the end.
    headerColumn_->LockLayout();
    RefreshTexts();
    RefreshLine();
    headerColumn_->UnlockLayout();
}

void PublicPartyEntry::RefreshLine()
{
    if (!expanded_) {
        SetLineArt(kInactiveLine);
        joinButton_->SetVisible(false);
        descriptionLabel_->SetWidth(ClosedDescriptionWidth());
    } else {
        const float labels = playersLabel_->GetWidth() + levelLabel_->GetWidth();
        SetLineArt(kActiveLine);
        joinButton_->SetVisible(true);
        joinButton_->ApplyHorizontalAnchor();
        joinButton_->CentreVertically();
        descriptionLabel_->SetWidth(std::max(0.0f, joinButton_->GetX() - 7.0f - labels - 55.0f));
    }
    playersLabel_->CentreVertically();
    levelLabel_->CentreVertically();
}

}  // namespace UI
