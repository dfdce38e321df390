// The trade panel: its layout, the accept button's states and the partner-removal delay.
#include "ingameui/windows/TradePanel.h"

#include "app/Log.h"
#include "audio/AudioDevice.h"
#include "audio/SoundResources.h"
#include "ingameui/items/ItemGrids.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "platform/Text.h"
#include "Resource/ResourceManager.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/TimerControl.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

// The labels' font: the small-caps face at the normal size, never under 11 points.
FontDescription LabelFont()
{
    const float points = std::trunc(WindowNumber(L"$globalFontSizeNormal"));
    // The upper bound keeps the cast within 16 bits; a size outside the range, or one that is not
    // a number, falls back to 11. Fractions are already dropped, so 12.8 gives 12.
    const uint16_t size = points > 11.0f && points < 65535.0f ? static_cast<uint16_t>(points) : 11;
    return FontDescription(GetConstantText(L"$fontNameSmallcaps").second, false, false, size, 1.0f, false);
}

Label* AddLabel(Control& parent, const FontDescription& font, const std::wstring& text, uint32_t colour)
{
    Label* label = AppendNew<Label>(parent);
    label->SetFont(font);
    label->SetForegroundColour(colour);
    label->SetMouseEnabled(false);
    label->SetText(text);
    return label;
}

std::shared_ptr<Items::InventoryGrid> SecondSetInventory(Network::InstanceSession& session, uint32_t id)
{
    return session.Inventories(1).FindInventory(id);
}

}  // namespace

void PlayInterfaceSound(const std::wstring& path)
{
    try {
        const Audio::SoundHandle sound = Audio::GetSoundResource(path, Resource::GetDefaultResourceManager());
        if (sound) Audio::GetAudioDevice().PlayUnpositioned(sound);
    } catch (const std::exception& error) {
        Utility::LogMessage(L"Sound " + path + L": " + Platform::WideFromUtf8(error.what()), 0,
                            Utility::LogLevel::Warn);
    }
}

// Builds in a fixed order: grids and listeners, buttons and status, then the layout, which reads
// the finished controls' sizes, and last the click handlers and the timer. It does not evaluate
// the record's flags, so the owner calls Apply afterwards, as TradeWindow does for a new tab.
TradePanel::TradePanel(Network::InstanceSession& session, const Network::TradeRequestRecord& state,
                       const std::wstring& hint, const TradePanelFlags& flags, InterfaceSound sound)
    : session_(&session), state_(state), flags_(flags), sound_(sound ? std::move(sound) : InterfaceSound(PlayInterfaceSound))
{
    SetMouseEnabled(false);
    const FontDescription labelFont = LabelFont();
    const uint32_t labelColour = WindowColour(L"$globalLabelTextColour");
    // Partner names come from other players: shown as they are, never read as markup.
    partnerLabel_ = AddLabel(*this, labelFont, state.text + TradeTexts::PartnerOffer, labelColour);
    ownLabel_ = AddLabel(*this, labelFont, TradeTexts::YourOffer, labelColour);

    ownGrid_ = AppendNew<TradeOfferGrid>(*this, session, state.value1, hint);
    partnerGrid_ = AppendNew<PartnerOfferGrid>(*this, state.value2, session, flags.mustView, flags.partnerItemLevels);
    ownGrid_->SetName(L"OwnOffer");
    partnerGrid_->SetName(L"PartnerOffer");
    for (ItemContainer* grid : {static_cast<ItemContainer*>(ownGrid_), static_cast<ItemContainer*>(partnerGrid_)}) {
        grid->LoadGridBorder(L"12x5");
        if (flags.acceptGlow) {
            grid->SetGlowBorder(GlowArt, GlowInset);
            grid->SetGlowColour(AcceptedGlow);
        }
    }
    // An item that shows up under the resting mouse is not seen until the mouse enters it.
    partnerGrid_->SetEnterNewItems(false);
    partnerGrid_->viewedChanged.Add(this, &TradePanel::OnViewedChanged);
    // Either pointer may be null. If both ids lead to the same inventory, it gets this listener
    // once, so that one change does not run Apply twice.
    ownInventory_ = SecondSetInventory(session, state.value1);
    partnerInventory_ = SecondSetInventory(session, state.value2);
    if (ownInventory_) ownInventory_->AddListener(this);
    if (partnerInventory_ && partnerInventory_ != ownInventory_) partnerInventory_->AddListener(this);

    const FontDescription buttonFont = WindowFont(L"$fontNameSmallcaps", L"$globalFontSizeNormal");
    acceptButton_ = AppendNew<Button>(*this);
    acceptButton_->SetFont(buttonFont);
    acceptButton_->SetSize(ButtonWidth, WindowNumber(L"$buttonHeight"));
    SetAcceptText(TradeTexts::Accept);
    acceptButton_->SetName(L"accept");
    cancelButton_ = AppendNew<Button>(*this);
    cancelButton_->SetFont(buttonFont);
    cancelButton_->SetSize(ButtonWidth, WindowNumber(L"$buttonHeight"));
    cancelButton_->SetText(TradeTexts::Cancel);

    status_ = AddLabel(*this, WindowFont(L"$fontNameSmallcaps", L"$globalFontSizeSmall"), L"", StatusColour);
    status_->SetAutoSize(true, false);
    status_->SetTextAlign(kMiddleCentre);

    // Layout: the partner's offer above the player's, the buttons and status below.
    const auto left = [](const ItemContainer& g) { return static_cast<float>(g.GetBorderLeft().Width()); };
    const auto right = [](const ItemContainer& g) { return static_cast<float>(g.GetBorderRight().Width()); };
    const auto top = [](const ItemContainer& g) { return static_cast<float>(g.GetBorderTop().Height()); };
    const auto bottom = [](const ItemContainer& g) { return static_cast<float>(g.GetBorderBottom().Height()); };
    partnerLabel_->SetPosition(0.0f, 0.0f);
    // Borders lie outside a grid's own area, so each grid is shifted by its border's size. With a
    // label 20 high and a top border of 10, the partner's grid starts at y = 0 + 20 + 10 + 5 = 35.
    partnerGrid_->SetPosition(left(*partnerGrid_),
                              partnerLabel_->GetY() + partnerLabel_->GetHeight() + top(*partnerGrid_) + 5.0f);
    ownLabel_->SetPosition(0.0f,
                           partnerGrid_->GetY() + partnerGrid_->GetHeight() + bottom(*partnerGrid_) + 10.0f + 23.0f);
    ownGrid_->SetPosition(left(*ownGrid_), ownLabel_->GetY() + ownLabel_->GetHeight() + top(*ownGrid_) + 5.0f);
    const float buttonY = ownGrid_->GetY() + ownGrid_->GetHeight() + bottom(*ownGrid_) + 10.0f;
    acceptButton_->SetPosition(0.0f, buttonY);
    cancelButton_->SetY(buttonY);
    status_->SetY(buttonY);
    status_->SetHeight(acceptButton_->GetHeight());
    // The width comes from the partner's grid and its right border, the height from the bottom of
    // the button row. The size is set first because the two anchors below place their controls
    // within this width.
    SetSize(partnerGrid_->GetX() + partnerGrid_->GetWidth() + right(*partnerGrid_),
            cancelButton_->GetY() + cancelButton_->GetHeight());
    cancelButton_->SetHorizontalAnchor(kAnchorInsideRight, 0.0f);
    status_->SetHorizontalAnchor(kAnchorCentre, 0.0f);

    acceptButton_->Clicked.Add(this, &TradePanel::OnButtonClicked);
    cancelButton_->Clicked.Add(this, &TradePanel::OnButtonClicked);
    // Without the delay flag timer_ stays null, which is why later uses test it first.
    if (flags.acceptDelay) {
        timer_ = AppendNew<TimerControl>(*this);
        timer_->Fired.AddFixed([this] { OnDelayOver(); });
    }
}

TradePanel::~TradePanel()
{
    // The inventories are shared and can outlive this panel, so it must leave them as listener,
    // under the same equality test as when it joined.
    if (ownInventory_) ownInventory_->RemoveListener(this);
    if (partnerInventory_ && partnerInventory_ != ownInventory_) partnerInventory_->RemoveListener(this);
}

void TradePanel::SetAcceptText(const std::wstring& text)
{
    // Laying a caption out again is most of an update's cost: only a new text is set.
    if (text == acceptText_) return;
    acceptText_ = text;
    acceptButton_->SetText(text);
}

void TradePanel::SetStatus(const std::wstring& text)
{
    if (text != status_->GetText()) status_->SetText(text);
}

bool TradePanel::DelayRunning() const
{
    return timer_ != nullptr && !timer_->IsStopped();
}

size_t TradePanel::ItemCount(const ItemContainer& grid) const
{
    return grid.Inventory() ? grid.Inventory()->Placements().size() : 0;
}

// Works the panel out anew from the flags and the grids, on a server update as well as on item,
// hover and timer events. The cases are tried in order and the first match decides: accepted by
// the player, no room, items not yet viewed, both offers empty, delay after a removal, ready to
// accept.
void TradePanel::Apply(const Network::TradeRequestRecord& state, bool partnerRemoved)
{
    state_ = state;
    SetStatus(L"");
    // Each pass ends a running delay and only the removal branch starts one, so a second removal
    // that gets there begins again at the full two seconds.
    if (timer_ != nullptr) timer_->Stop();

    const uint32_t flags = state.flags;
    if (flags_.acceptGlow) {
        // Puts back the accepted colour, as an earlier pass may have left the partner's grid in
        // the removal colour.
        ownGrid_->SetGlowColour(AcceptedGlow);
        partnerGrid_->SetGlowColour(AcceptedGlow);
        ownGrid_->SetTradeGlow((flags & TradeFlags::LocalAccepted) != 0);
        partnerGrid_->SetTradeGlow((flags & TradeFlags::PartnerAccepted) != 0);
    }
    if ((flags & TradeFlags::LocalAccepted) != 0) {
        // Flags 4 + 16 = 20 mean that only the player accepted: the button stays enabled to take
        // it back. With the partner's 8 added, 28 disables it.
        const bool both = (flags & TradeFlags::PartnerAccepted) != 0;
        SetAcceptText(both ? TradeTexts::Accepted : TradeTexts::CancelAccept);
        acceptButton_->SetEnabled(!both);
        return;
    }
    if ((flags & TradeFlags::HasRoom) == 0) {
        acceptButton_->SetEnabled(false);
        SetStatus(TradeTexts::NoRoom);
        return;
    }
    const size_t partnerItems = ItemCount(*partnerGrid_);
    // Compares counts: with 3 items and 2 viewed the button stays off. An empty offer skips the
    // test.
    if (partnerGrid_->MustView() && partnerItems != 0 && partnerGrid_->Viewed().size() != partnerItems) {
        acceptButton_->SetEnabled(false);
        SetStatus(TradeTexts::MustView);
        return;
    }
    SetAcceptText(TradeTexts::Accept);
    // Tested before the delay, so a removal that leaves both offers empty starts no countdown.
    if (partnerItems == 0 && ItemCount(*ownGrid_) == 0) {
        acceptButton_->SetEnabled(false);
    } else if (partnerRemoved && timer_ != nullptr) {
        // The delay ends through the timer's Fired event: OnDelayOver calls Apply without the
        // removal, which restores the caption and enables the button if no earlier case forbids
        // it.
        acceptButton_->SetEnabled(false);
        partnerGrid_->SetGlowColour(RemovedGlow);
        partnerGrid_->SetTradeGlow(true);
        timer_->Start(1, AcceptDelaySeconds);
        SetAcceptText(TradeTexts::Accept + L" (" + std::to_wstring(static_cast<int>(AcceptDelaySeconds)) + L")");
        sound_(RemoveItemSound);
    } else {
        acceptButton_->SetEnabled(true);
    }
}

void TradePanel::Update(float now, float elapsed)
{
    // Must come before the check below: if the timer fires in here, Apply has already stopped it
    // and reset the caption, which the countdown must not overwrite.
    Frame::Update(now, elapsed);
    if (!DelayRunning()) return;
    // Whole seconds since the delay began, counted down from two.
    const float since = now - (timer_->NextTime() - AcceptDelaySeconds);
    // With the timer due at 102 the delay began at 100: at 101.3 since is 1.3, so 2 - 1 = 1 is
    // shown. The max keeps a time before the start from counting above 2.
    const int left = static_cast<int>(AcceptDelaySeconds) - static_cast<int>(std::trunc(std::max(since, 0.0f)));
    if (left >= 1) SetAcceptText(TradeTexts::Accept + L" (" + std::to_wstring(left) + L")");
}

void TradePanel::OnItemPlaced(Items::InventoryGrid&, const Items::Item&, const Items::PlacedItem&)
{
    Apply(state_, false);
}

void TradePanel::OnItemRemoved(Items::InventoryGrid& grid, const Items::Item&)
{
    // Comparing addresses tells whose offer lost the item: a removal from the player's own offer
    // starts no delay.
    Apply(state_, &grid == partnerInventory_.get());
}

void TradePanel::OnViewedChanged()
{
    Apply(state_, false);
}

void TradePanel::OnDelayOver()
{
    Apply(state_, false);
}

// Only sends requests and leaves the panel's look to the next Apply. Accepting needs room and no
// earlier acceptance by the player: flags 16 or 24 accept, 20 withdraws, 28 sends nothing.
void TradePanel::OnButtonClicked(Control* button)
{
    if (button == cancelButton_) {
        session_->SendValue70(state_.requestId);
        return;
    }
    if (button != acceptButton_) return;
    const uint32_t flags = state_.flags;
    if ((flags & TradeFlags::LocalAccepted) == 0 && (flags & TradeFlags::HasRoom) != 0) {
        session_->AcceptTrade(partnerInventory_ ? partnerInventory_->ChangeWord() : 0);
    } else if ((flags & TradeFlags::PartnerAccepted) == 0) {
        session_->WithdrawTradeAccept();
    }
}

}  // namespace UI
