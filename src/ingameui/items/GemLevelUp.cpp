// The gem level-up notices and buttons.
#include "ingameui/items/GemLevelUp.h"

#include "ingameui/items/ItemControls.h"
#include "ingameui/items/ItemTooltip.h"
#include "items/Components.h"
#include "items/Item.h"
#include "network/MessageShapes.h"
#include "network/game/GameMessages.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/Stats.h"
#include "objects/types/ComponentLookup.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <array>
#include <utility>

namespace UI {

namespace {

// Follows the skill gems socketed in the local player's equipment and offers those that can level
// up, either as notices with a progress bar or as a sorted row of buttons. GemListBinding listens
// to the session, the player and the equipment grids, turns what it hears into GemSlot values and
// passes them to the two lists through overrides. Level and attribute changes only set flags,
// which each list takes in its next Update. A click checks the requirements again and sends a
// message to the server; no gem is changed here. Slots hold plain gem pointers, so an entry must
// go before its gem does.
const std::wstring kGemArt = L"Art/2DArt/UIImages/";
const std::wstring kGemButtonNormalArt = kGemArt + L"GemLevelupButtonNormal";
const std::wstring kGemButtonHoverArt = kGemArt + L"GemLevelupButtonHover";
constexpr float kGemTooltipWidth = 700.0f;
// Negative, so each notice's margin pulls its neighbour in over it instead of leaving a space.
constexpr float kGemNoticeGap = -19.0f;
constexpr float kGemButtonGap = 5.0f;
constexpr uint32_t kGemLabelOutline = 0xFF000000u;

// Kinds 0, 12, 13 and anything above 15 are turned away. Only placing an item asks this; removing
// one does not.
bool CountsForGems(uint32_t kind)
{
    return (kind >= 1 && kind <= 11) || kind == 14 || kind == 15;
}

// Null both for an empty socket and for an item without a SkillGem component, so callers need a
// single check.
Items::SkillGem* GemOf(const Items::Item* item)
{
    return item != nullptr ? item->Get<Items::SkillGem>() : nullptr;
}

// Compares the place alone and leaves the gem pointer out, so a gem event can be matched to the
// notice that already stands for that socket.
bool SameGemPlace(const GemSlot& a, const GemSlot& b)
{
    return a.inventoryId == b.inventoryId && a.itemId == b.itemId && a.socketIndex == b.socketIndex;
}

// An image button sized to its normal image.
ButtonBase* AppendGemButton(Control& owner, const std::wstring& normal, const std::wstring& hover,
                              const std::wstring& pressed)
{
    // The list of children takes over the released pointer; the raw one kept here is valid for as
    // long as the owner keeps the child.
    auto made = std::make_unique<ButtonBase>(false);
    ButtonBase* button = made.get();
    owner.Children().Append(made.release());
    button->SetButtonImage(normal, kButtonNormal);
    button->SetButtonImage(hover, kButtonHover);
    button->SetButtonImage(pressed, kButtonPressed);
    // Read after the images are set, since the button takes its size from the normal one. Other
    // controls are later sized and placed by this button's width and height.
    const ImageReference& image = button->Images(kButtonNormal).middle;
    button->SetSize(image.Width(), image.Height());
    return button;
}

// The caller gets an owning raw pointer and has to hand it to a control's tooltip part.
Popup* MakeGemTooltip(const std::wstring& text)
{
    auto popup = std::make_unique<Popup>();
    popup->SetMaxWidth(kGemTooltipWidth);
    popup->SetText(text);
    return popup.release();
}

// Null when the control has no first tooltip part or when that part is not a Popup, so the result
// needs a check unless a Popup was just set.
Popup* GemTooltipOf(const Control& control)
{
    return dynamic_cast<Popup*>(control.GetTooltipPart(0));
}

}  // namespace

// ---- the gem rules

bool GemIsReady(const Items::SkillGem& gem)
{
    // Experience stops one short of the threshold while a gem waits to be levelled: with a
    // nextThreshold of 1000 the gem is ready at exactly 999, and not at 998.
    return !gem.AtMaxLevel() && gem.nextThreshold == gem.experience + 1u;
}

// Asks CanLevelUp instead of comparing experience, so a notice can exist for a gem that is not
// ready yet; such a notice shows the progress bar.
bool GemQualifiesForNotice(const Items::SkillGem& gem)
{
    return !gem.AtMaxLevel() && gem.CanLevelUp();
}

// False without a session, a local player object or its player component, so nothing is offered or
// sent before the player exists. A requirement of 0 counts as met.
bool GemMeetsRequirements(const Network::InstanceSession* session, const Items::SkillGem& gem)
{
    Game::GameObject* local = session != nullptr ? session->World().LocalPlayer() : nullptr;
    const auto* player = local != nullptr ? Game::GetPlayerComponent(*local) : nullptr;
    if (player == nullptr) return false;
    const Game::StatsComponent* stats = Game::GetStatsComponent(*local);
    const uint32_t level = gem.RequiredLevel(1);
    // Both sides are widened to 64 bits because a plain comparison would turn a negative signed
    // value into a huge unsigned one: a stat of -5 would become 4294967291 and pass every
    // requirement.
    if (level != 0 && int64_t{player->Level()} < int64_t{level}) return false;
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t needed = gem.AttributeRequirement(i, 1);
        // A player without a stats component counts as having 0 of each attribute, so any
        // attribute requirement above 0 fails.
        const int32_t has = stats != nullptr ? stats->GetStat(GemListBinding::kAttributeStats[i]) : 0;
        if (needed != 0 && int64_t{has} < int64_t{needed}) return false;
    }
    return true;
}

// Names the gem by inventory, item and socket, never by pointer. Without a stream the request is
// dropped silently, and the lists change only when later events report a change.
void SendLevelUpGem(Network::InstanceSession& session, const GemSlot& slot)
{
    Network::SocketStream* stream = session.Stream();
    if (stream == nullptr) return;
    Network::TripleU32Message(Network::GameMessageId::kLevelUpGem, slot.inventoryId, slot.itemId, slot.socketIndex)
        .Write(*stream);
    stream->Send(false);
}

std::wstring BaseItemName(const Items::Item& item)
{
    const auto* base = item.TypeOf<Items::BaseType>();
    return base != nullptr ? base->typeName : std::wstring();
}

// Orders the larger share first. A gem at 150 whose level began at 100 has 50/150, about 0.33, and
// comes before one at 1000 whose level began at 900, with 0.1. The comparison must stay strict, as
// the standard sorts require that equal gems compare false both ways.
bool CompareGemProgress(const Items::SkillGem& a, const Items::SkillGem& b)
{
    const auto share = [](const Items::SkillGem& gem) {
        // Unsigned differences, as the experience never passes below the level's start
        // on the server; a gem of no experience has no share.
        return gem.experience == 0 ? 0.0
                                   : static_cast<double>(gem.experience - gem.currentThreshold) /
                                         static_cast<double>(gem.experience);
    };
    return share(a) > share(b);
}

// ---- following the gems

void GemListBinding::Bind(Network::InstanceSession* session)
{
    Unbind();
    session_ = session;
    if (session_ == nullptr) return;
    playerObject_ = session_->World().LocalPlayer();
    player_ = session_->World().LocalPlayerComponent();
    if (player_ != nullptr) player_->AddListener(this);
    if (everyGemEvent_) session_->GemExperienceChanged.Add(this, &GemListBinding::OnGemUpdated);
    session_->GemLevelReady.Add(this, &GemListBinding::OnGemReady);
    if (playerObject_ != nullptr)
        if (Game::StatsComponent* stats = Game::GetStatsComponent(*playerObject_)) stats->AddListener(this);
    // Shared pointers keep the grids alive through the replay below, which starts only once this
    // object listens to every equipment grid.
    std::vector<std::shared_ptr<Items::InventoryGrid>> grids;
    for (const Game::InventorySet::Entry& entry : session_->Inventories(0).Entries()) {
        if (!entry.grid || !entry.grid->IsEquipment()) continue;
        entry.grid->AddListener(this);
        inventories_.push_back(entry.grid);
        grids.push_back(entry.grid);
    }
    for (const auto& grid : grids) {
        // A copy: what the list does with a gem never changes the inventory, but the
        // inventory is the server's to change.
        const auto placements = grid->Placements();
        for (const auto& [id, placement] : placements)
            if (placement && placement->item) OnItemPlaced(*grid, *placement->item, *placement);
    }
}

void GemListBinding::Unbind()
{
    // Makes a second call harmless. The session must still be alive here, because its world and
    // its events are used below.
    if (session_ == nullptr) return;
    // The listeners go from the objects they were added to while those are still the
    // session's local player's: a player object that went is not touched.
    Game::GameObject* local = session_->World().LocalPlayer();
    if (local != nullptr && local == playerObject_) {
        if (player_ != nullptr) player_->RemoveListener(this);
        if (Game::StatsComponent* stats = Game::GetStatsComponent(*local)) stats->RemoveListener(this);
    }
    if (everyGemEvent_) session_->GemExperienceChanged.Remove(this, &GemListBinding::OnGemUpdated);
    session_->GemLevelReady.Remove(this, &GemListBinding::OnGemReady);
    // The grids are held weakly, so one the session has already dropped is passed over.
    for (const auto& weak : inventories_)
        if (const auto grid = weak.lock()) grid->RemoveListener(this);
    inventories_.clear();
    // Runs the list's own override, and comes before the session pointer is cleared.
    RemoveAllGems();
    session_ = nullptr;
    player_ = nullptr;
    playerObject_ = nullptr;
    // Changes noted for the old player must not make the list rebuild itself for the next one.
    playerChanged_ = statsChanged_ = false;
}

// Reading clears the flag, so several level changes between two updates cause one reaction.
bool GemListBinding::TakePlayerChanged()
{
    return std::exchange(playerChanged_, false);
}

bool GemListBinding::TakeStatsChanged()
{
    return std::exchange(statsChanged_, false);
}

void GemListBinding::OnItemPlaced(Items::InventoryGrid& grid, const Items::Item& item, const Items::PlacedItem& area)
{
    if (session_ == nullptr || !CountsForGems(grid.Kind())) return;
    const Items::Sockets* sockets = item.Get<Items::Sockets>();
    if (sockets == nullptr) return;
    GemSlot slot;
    slot.inventoryId = session_->Inventories(0).InventoryOfKind(grid.Kind());
    // The item's id is looked up by the first cell of its area, since the placement callback
    // passes the item without its id.
    slot.itemId = grid.ItemIdAt(area.x0, area.y0);
    const uint32_t count = std::min<uint32_t>(sockets->SocketCount(), Items::Sockets::MaxSockets);
    // Empty sockets are skipped but still counted: gems in the first and third sockets get the
    // indexes 0 and 2, which are what the server is later told. The count is capped so that it
    // cannot run past the items array.
    for (uint32_t i = 0; i < count; ++i) {
        slot.gem = sockets->items[i].get();
        slot.socketIndex = i;
        if (GemOf(slot.gem) != nullptr) OnSocketedGem(slot);
    }
}

void GemListBinding::OnItemRemoved(Items::InventoryGrid&, const Items::Item& item)
{
    // Whatever the inventory's kind: the session's events list gems of any equipment, and
    // a gem's entry must not outlive the item that holds it.
    if (session_ == nullptr) return;
    const Items::Sockets* sockets = item.Get<Items::Sockets>();
    if (sockets == nullptr) return;
    const uint32_t count = std::min<uint32_t>(sockets->SocketCount(), Items::Sockets::MaxSockets);
    // The gems are still reachable through the item at this point, so each list can match its
    // entries by address before the pointers go stale.
    for (uint32_t i = 0; i < count; ++i)
        if (const Items::Item* gem = sockets->items[i].get()) OnGemRemoved(*gem);
}

void GemListBinding::OnLevelChanged(int32_t)
{
    playerChanged_ = true;
}

// Stats that no gem requirement reads are ignored, which spares the lists a rebuild for each
// unrelated change.
void GemListBinding::StatChanged(const Stats::StatLookup&, Stats::StatId statId)
{
    if (std::find(std::begin(kAttributeStats), std::end(kAttributeStats), statId) != std::end(kAttributeStats))
        statsChanged_ = true;
}

// Connected only when everyGemEvent_ is set, as the notice list does; the button row passes false
// and hears of ready gems alone.
void GemListBinding::OnGemUpdated(const Items::Item* gem, uint32_t inventoryId, uint32_t itemId)
{
    OnGemReady(gem, inventoryId, itemId);
}

void GemListBinding::OnGemReady(const Items::Item* gem, uint32_t inventoryId, uint32_t itemId)
{
    if (session_ == nullptr || GemOf(gem) == nullptr) return;
    // The events name the holding item; the socket is the one that holds this gem.
    const Items::Item* holder = session_->Inventories(0).FindItem(inventoryId, itemId);
    const Items::Sockets* sockets = holder != nullptr ? holder->Get<Items::Sockets>() : nullptr;
    if (sockets == nullptr) return;
    const uint32_t count = std::min<uint32_t>(sockets->SocketCount(), Items::Sockets::MaxSockets);
    // The match is by address. If the named item no longer holds this gem, no event reaches the
    // list.
    for (uint32_t i = 0; i < count; ++i)
        if (sockets->items[i].get() == gem) {
            OnGemEvent({gem, inventoryId, itemId, i});
            return;
        }
}

// ---- a notice

GemLevelUpNotice::GemLevelUpNotice(Network::InstanceSession* session, const GemSlot& slot)
    : session_(session), slot_(slot)
{
    auto icon = std::make_unique<Picture>();
    icon_ = icon.get();
    Children().Append(icon.release());
    icon_->SetMouseEnabled(true);
    icon_->SetImage(ItemArt(*slot_.gem), false);

    button_ = AppendGemButton(*this, kGemButtonNormalArt, kGemButtonNormalArt, kGemButtonHoverArt);
    // Named, as the inventory's level-up buttons are, for a walk or a testing master.
    button_->SetName(L"GemLevelUp");
    button_->Clicked.Add(this, &GemLevelUpNotice::OnLevelUpClicked);
    button_->MouseDown.Add(this, &GemLevelUpNotice::OnButtonMouseDown);
    icon_->SetSize(button_->GetWidth(), button_->GetHeight());

    auto bar = std::make_unique<Frame>();
    bar_ = bar.get();
    Children().Append(bar.release());
    bar_->SetPosition(130.0f, 35.0f);
    bar_->SetSize(kBarWidth, 16.0f);
    bar_->SetTooltipPart(0, MakeGemTooltip(L""));
    auto fill = std::make_unique<Frame>();
    fill_ = fill.get();
    bar_->Children().Append(fill.release());
    fill_->SetSize(0.0f, 16.0f);
    fill_->SetBackgroundImage(GetImageReference(L"Art/2DArt/UIImages/HUD/SkillLevelBar"));
    fill_->SetBackgroundDisplayType(kBackgroundTile);

    auto label = std::make_unique<Label>();
    label_ = label.get();
    Children().Append(label.release());
    // The font size constant is signed, so it is held at 0 or above before the cast; -1 would
    // otherwise become 65535.
    label_->SetFont(FontDescription(GetConstantText(L"$fontName").second, false, false,
                                    static_cast<uint16_t>(std::max<int16_t>(GetConstantInt16(L"$globalFontSizeNormal").second, 0)),
                                    1.0f, false));
    label_->SetForegroundColour(GetConstantColour(L"$globalLabelTextColour").second);
    label_->SetOutlineColour(kGemLabelOutline);
    Refresh();
}

bool GemLevelUpNotice::MeetsRequirements() const
{
    const Items::SkillGem* gem = GemOf(slot_.gem);
    return gem != nullptr && GemMeetsRequirements(session_, *gem);
}

// Rebuilds the whole look from the gem's current numbers and can be called again at any time. It
// switches between two states: a progress bar while experience is still gathering, and a button
// with a label once the gem is ready.
void GemLevelUpNotice::Refresh()
{
    const Items::SkillGem* gem = GemOf(slot_.gem);
    if (gem == nullptr) return;
    // With a level running from 1000 to 3000 and experience at 1500, gained is 500, span is 2000
    // and the bar fills to a quarter of its width.
    const uint32_t gained = gem->experience - gem->currentThreshold;
    const uint32_t span = gem->nextThreshold - gem->currentThreshold;
    // A level of no span (which the tables never give) shows an empty bar, not a NaN.
    const double progress = span == 0 ? 0.0 : static_cast<double>(gained) / static_cast<double>(span);
    const std::wstring name = BaseItemName(*slot_.gem);
    if (Popup* tooltip = GemTooltipOf(*bar_))
        tooltip->SetText(L"This " + name + L" gem is nearly ready to level up (" + std::to_wstring(gained) + L"/" +
                         std::to_wstring(span) + L")");
    icon_->SetTooltipPart(0, new ItemTooltip(session_, slot_.gem));

    ready_ = GemIsReady(*gem);
    const ImageReference background =
        GetImageReference(ready_ ? L"Art/2DArt/UIImages/HUD/BgSkillLeveled" : L"Art/2DArt/UIImages/HUD/BgSkillLevel");
    SetBackgroundImage(background);
    // The notice takes the size of its background, which can differ between the two states, so
    // this must come before the children are centred in it.
    SetSize(background.Width(), background.Height());
    icon_->CentreVertically();
    if (icon_->GetAnchorMode() == kAnchorNone) icon_->SetX(GetX() + GetWidth() - icon_->GetWidth() - 12.0f);
    if (!ready_) {
        button_->SetVisible(false);
        bar_->SetVisible(true);
        fill_->SetWidth(static_cast<float>(kBarWidth * progress));
        label_->SetVisible(false);
        return;
    }
    button_->SetVisible(true);
    button_->CentreVertically();
    // The row is built from right to left, so the icon must already be in place: with the icon at
    // 200 and a button 40 wide, the button goes to 155. An anchored control keeps its own
    // horizontal position.
    if (button_->GetAnchorMode() == kAnchorNone) button_->SetX(icon_->GetX() - button_->GetWidth() - 5.0f);
    bar_->SetVisible(false);
    // Created once, on the first ready refresh; later calls change only its text. The unchecked
    // uses below rely on this line.
    if (GemTooltipOf(*button_) == nullptr) button_->SetTooltipPart(0, MakeGemTooltip(L""));
    if (MeetsRequirements()) {
        SetSaturation(1.0f);
        GemTooltipOf(*button_)->SetText(L"Click to level up this " + name +
                                     L" gem\nRight click to dismiss this without levelling the gem");
        label_->SetText(L"Click to level up");
        button_->pulse = true;
    } else {
        SetSaturation(0.0f);
        GemTooltipOf(*button_)->SetText(L"You cannot level up this " + name +
                                     L" gem because you don't meet the requirements\nRight click to dismiss this");
        label_->SetText(L"Gem cannot level up");
        button_->pulse = false;
        // Once the pulse stops, the brightness is set to a fixed value so that the button does not
        // stay at whatever the pulse last gave it.
        button_->SetBrightness(1.0f);
    }
    label_->SetVisible(true);
    label_->CentreVertically();
    // The label's width is read after its text is set, because the two texts differ in length, and
    // it is placed against the button's final position.
    if (label_->GetAnchorMode() == kAnchorNone) label_->SetX(button_->GetX() - label_->GetWidth() - 10.0f);
}

// The grey look does not disable the button, so a click can arrive while the requirements are
// unmet and has to be checked here.
void GemLevelUpNotice::OnLevelUpClicked(Control*)
{
    if (session_ != nullptr && MeetsRequirements()) SendLevelUpGem(*session_, slot_);
}

// Only passes the dismissal to the session. Deleting the notice here would destroy the button in
// the middle of its own event.
void GemLevelUpNotice::OnButtonMouseDown(Control*, MouseEvent* event)
{
    if (event != nullptr && event->button == kMouseRight && session_ != nullptr)
        session_->DismissGemLevelUp(slot_.inventoryId, slot_.itemId, slot_.socketIndex);
}

void GemLevelUpNotice::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    UIRoot* root = GetRoot();
    // The bar is visible only while the gem is not ready, so a ready notice needs none of this.
    if (root == nullptr || !bar_->IsVisible()) return;
    const Control* hover = root->GetHover();
    if (hover == nullptr || hover->GetName() != L"world_overlay_frame") return;
    // Over the world view the bar's tooltip is shown here: the world's frame holds the
    // mouse, so the bar never hears it enter or leave.
    const RectF rect = bar_->GetScreenRect();
    const PointF mouse = root->GetMousePosition();
    // The right and bottom edges are outside: a bar from 100 to 230 holds a mouse at 100 but not
    // at 230.
    const bool inside = mouse.x >= rect.left && mouse.x < rect.right && mouse.y >= rect.top && mouse.y < rect.bottom;
    const bool owns = root->GetTooltipOwner() == bar_;
    // Acts only when the mouse crosses the edge. While it stays inside, or stays outside, the
    // tooltip is neither shown again nor hidden again.
    if (owns && !inside) bar_->HideTooltip();
    else if (!owns && inside) bar_->ShowTooltip(true);
}

// ---- the notice list

GemLevelUpNoticeList::GemLevelUpNoticeList() : GemListBinding(true)
{
    // The list is as large as its notices, so that an anchor to the screen's right edge
    // keeps them on the screen and its owner can place it again as it grows.
    SetAutoSize(true, true);
}

GemLevelUpNoticeList::~GemLevelUpNoticeList()
{
    // Has to happen in this destructor: once the base class's destructor runs, the RemoveAllGems
    // override can no longer be reached.
    SetPlayer(nullptr);
}

// Returns a separate vector, so callers can delete notices while walking it without disturbing the
// walk.
std::vector<GemLevelUpNotice*> GemLevelUpNoticeList::Notices() const
{
    std::vector<GemLevelUpNotice*> notices;
    for (Control* child : Children().List())
        if (auto* notice = dynamic_cast<GemLevelUpNotice*>(child)) notices.push_back(notice);
    return notices;
}

GemLevelUpNotice& GemLevelUpNoticeList::AddNotice(const GemSlot& slot)
{
    // One notice per gem, matched by address. For a duplicate the existing notice comes back as it
    // is, without a refresh.
    for (GemLevelUpNotice* notice : Notices())
        if (notice->Slot().gem == slot.gem) return *notice;
    auto notice = std::make_unique<GemLevelUpNotice>(Session(), slot);
    GemLevelUpNotice& added = *notice;
    added.SetMargin(0.0f, 0.0f, 0.0f, kGemNoticeGap);
    Children().Append(notice.release());
    return added;
}

void GemLevelUpNoticeList::OnSocketedGem(const GemSlot& slot)
{
    if (const Items::SkillGem* gem = GemOf(slot.gem); gem != nullptr && GemQualifiesForNotice(*gem)) AddNotice(slot);
}

void GemLevelUpNoticeList::OnGemRemoved(const Items::Item& gem)
{
    for (GemLevelUpNotice* notice : Notices())
        if (notice->Slot().gem == &gem) Children().Delete(notice);
}

// A gem that no longer qualifies is left for Update to remove. Otherwise the notice for the same
// socket is refreshed in place, which keeps its position in the list.
void GemLevelUpNoticeList::OnGemChanged(const GemSlot& slot)
{
    const Items::SkillGem* gem = GemOf(slot.gem);
    if (gem == nullptr || !GemQualifiesForNotice(*gem)) return;
    for (GemLevelUpNotice* notice : Notices())
        if (SameGemPlace(notice->Slot(), slot)) {
            notice->Refresh();
            return;
        }
    AddNotice(slot);
}

void GemLevelUpNoticeList::RemoveAllGems()
{
    for (GemLevelUpNotice* notice : Notices()) Children().Delete(notice);
}

void GemLevelUpNoticeList::Update(float now, float elapsed)
{
    if (TakePlayerChanged()) RemoveAllGems();
    // Gems can stop qualifying without any item being removed, so this is checked each update, and
    // before the rebuild below so that only qualifying gems are added again.
    for (GemLevelUpNotice* notice : Notices()) {
        const Items::SkillGem* gem = GemOf(notice->Slot().gem);
        if (gem == nullptr || !GemQualifiesForNotice(*gem)) Children().Delete(notice);
    }
    if (TakeStatsChanged()) {
        // The slots are copied out first, because they live in the notices about to be deleted.
        // The new notices work out their requirements afresh when they are constructed.
        std::vector<GemSlot> slots;
        for (GemLevelUpNotice* notice : Notices()) slots.push_back(notice->Slot());
        RemoveAllGems();
        for (const GemSlot& slot : slots) AddNotice(slot);
    }
    // Laid out last, so that the notices removed and added above are already accounted for.
    VerticalLayout::Update(now, elapsed);
}

// ---- a button of the inventory panel's row

GemLevelUpButton::GemLevelUpButton(Network::InstanceSession* session, const GemSlot& slot)
    : session_(session), slot_(slot)
{
    button_ = AppendGemButton(*this, kGemButtonNormalArt, kGemButtonNormalArt, kGemButtonHoverArt);
    button_->ApplyHorizontalAnchor(kAnchorCentre, 0.0f);
    button_->SetY(6.0f);
    button_->SetName(L"GemLevelUp");
    // The inner button's click is passed on as this control's own, so the row can listen without
    // knowing about the inner button.
    button_->Clicked.AddFixed([this](Control*) { Clicked.Invoke(); });
    const ImageReference background = GetImageReference(kGemArt + L"GemLevelupBackground");
    SetBackgroundImage(background);
    SetSize(background.Width(), background.Height());
    // Decided once, at construction: neither the grey look nor the tooltip text is changed later.
    // That is why the row replaces its buttons when the attributes change.
    const bool met = MeetsRequirements();
    if (!met) SetSaturation(0.0f);
    tooltip_ = MakeGemTooltip(met ? L"Click to level up this " + BaseItemName(*slot_.gem) + L" gem"
                               : L"You can't level up this gem because you don't meet the requirements");
    button_->SetTooltipPart(0, tooltip_);

    auto icon = std::make_unique<Picture>();
    icon_ = icon.get();
    Children().Append(icon.release());
    icon_->SetMouseEnabled(true);
    icon_->SetImage(ItemArt(*slot_.gem), false);
    icon_->SetSize(button_->GetWidth(), button_->GetHeight());
    icon_->ApplyHorizontalAnchor(kAnchorCentre, 0.0f);
    // Directly below the button: with the button at 6 and a height of 30, the icon starts at 36.
    icon_->SetY(button_->GetY() + button_->GetHeight());
    icon_->SetTooltipPart(0, new ItemTooltip(session_, slot_.gem));
}

bool GemLevelUpButton::MeetsRequirements() const
{
    const Items::SkillGem* gem = GemOf(slot_.gem);
    return gem != nullptr && GemMeetsRequirements(session_, *gem);
}

// ---- the button row

GemLevelUpButtonList::GemLevelUpButtonList() : GemListBinding(false) {}

GemLevelUpButtonList::~GemLevelUpButtonList()
{
    SetPlayer(nullptr);
}

std::vector<GemLevelUpButton*> GemLevelUpButtonList::Buttons() const
{
    std::vector<GemLevelUpButton*> buttons;
    for (Control* child : Children().List())
        if (auto* button = dynamic_cast<GemLevelUpButton*>(child)) buttons.push_back(button);
    return buttons;
}

// Neither looks for duplicates nor sorts; AddButton does both around it, while a rebuild calls
// this directly and sorts once at the end.
GemLevelUpButton& GemLevelUpButtonList::Append(const GemSlot& slot)
{
    auto button = std::make_unique<GemLevelUpButton>(Session(), slot);
    GemLevelUpButton& added = *button;
    added.SetMargin(0.0f, 0.0f, kGemButtonGap, kGemButtonGap);
    Children().Append(button.release());
    // The captured reference lives as long as the event holding the lambda, since both belong to
    // the same button.
    added.Clicked.AddFixed([this, &added] { OnButtonClicked(&added); });
    return added;
}

GemLevelUpButton& GemLevelUpButtonList::AddButton(const GemSlot& slot)
{
    for (GemLevelUpButton* button : Buttons())
        if (button->Slot().gem == slot.gem) return *button;
    GemLevelUpButton& added = Append(slot);
    Sort();
    return added;
}

void GemLevelUpButtonList::Sort()
{
    std::vector<GemLevelUpButton*> order = Buttons();
    const auto metEnd = std::stable_partition(order.begin(), order.end(),
                                              [](const GemLevelUpButton* b) { return b->MeetsRequirements(); });
    const auto byProgress = [](const GemLevelUpButton* a, const GemLevelUpButton* b) {
        return CompareGemProgress(*GemOf(a->Slot().gem), *GemOf(b->Slot().gem));
    };
    // The two groups are sorted apart so that an unmet gem cannot overtake a met one; stable
    // sorting keeps gems of equal share from swapping places.
    std::stable_sort(order.begin(), metEnd, byProgress);
    std::stable_sort(metEnd, order.end(), byProgress);
    // Holds back the layout while buttons move one by one, so that the row is arranged once, at
    // the unlock.
    LockLayout();
    // Works from the front, so positions before i are already final, and a button that is already
    // in its place is not touched.
    for (int32_t i = 0; i < static_cast<int32_t>(order.size()); ++i)
        if (Children().At(i) != order[static_cast<size_t>(i)]) Children().Add(i, order[static_cast<size_t>(i)]);
    RequestLayout();
    UnlockLayout();
}

void GemLevelUpButtonList::OnSocketedGem(const GemSlot& slot)
{
    // Stricter than the notices: a gem still gathering experience gets no button.
    if (const Items::SkillGem* gem = GemOf(slot.gem); gem != nullptr && GemIsReady(*gem)) AddButton(slot);
}

void GemLevelUpButtonList::OnGemRemoved(const Items::Item& gem)
{
    for (GemLevelUpButton* button : Buttons())
        if (button->Slot().gem == &gem) Children().Delete(button);
}

void GemLevelUpButtonList::RemoveAllGems()
{
    for (GemLevelUpButton* button : Buttons()) Children().Delete(button);
}

void GemLevelUpButtonList::OnButtonClicked(GemLevelUpButton* button)
{
    // Checked again at the click, as a greyed button still takes clicks and the player may have
    // changed since it was made.
    if (Session() != nullptr && button->MeetsRequirements()) SendLevelUpGem(*Session(), button->Slot());
}

void GemLevelUpButtonList::Update(float now, float elapsed)
{
    if (TakePlayerChanged()) RemoveAllGems();
    if (TakeStatsChanged()) {
        std::vector<GemSlot> slots;
        for (GemLevelUpButton* button : Buttons()) slots.push_back(button->Slot());
        RemoveAllGems();
        // Append is enough here, as the slots come from buttons that were already distinct, and
        // one sort at the end replaces a sort for each button.
        for (const GemSlot& slot : slots) Append(slot);
        Sort();
    }
    HorizontalLayout::Update(now, elapsed);
}

}  // namespace UI
