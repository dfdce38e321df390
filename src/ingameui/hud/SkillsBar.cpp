/*
 * Binds the local player's skills to three mouse slots and five key slots and draws their recharge
 * clocks, aura frames and key labels. SetSession hooks the bar to the session, actor, action table
 * and life, then decodes the session's 16-byte status record into skill ids, which BindSlot looks
 * up in the table. Pool changes re-evaluate the slots' brightness and tooltip note through
 * UpdateCostState. Slots hold skills weakly, so readers lock first and treat an expired skill as
 * empty. Unbind must run while the old session still exists, because it unsubscribes through it.
 */
#include "ingameui/hud/SkillsBar.h"

#include "actions/NameIds.h"
#include "actions/Skill.h"
#include "ingame/ClientWorld.h"
#include "ingameui/hud/SkillIcon.h"
#include "ingameui/hud/SkillPopup.h"
#include "ingameui/hud/SkillSlotChooser.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "settings/GameConfig.h"
#include "stats/StatLookup.h"
#include "ui/Colour.h"
#include "ui/DrawHelpers.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace UI {

namespace {

// Views, so that comparing a name with them does not count its letters each time.
constexpr std::wstring_view kTownNote = kTownNoteName;
constexpr std::wstring_view kWeaponNote = kWeaponNoteName;
constexpr std::wstring_view kCostNote = kCostNoteName;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

float NumberConstant(const wchar_t* name)
{
    // A constant that is not defined yields 0, so a missing layout value collapses a size or gap
    // rather than failing.
    const float* value = FindNumberConstant(name);
    return value != nullptr ? *value : 0.0f;
}

// Wrapping 32-bit products and differences, as the game computes costs.
int32_t Wrap(int64_t value)
{
    // Keeps the low 32 bits, so a product that is too large can come out negative: 3000000000
    // becomes -1294967296. EvaluateSkillSlot treats such a negative cost as one that cannot be
    // paid.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// Returns a released pointer; the caller must hand it straight to SetTooltipPart. Each icon needs
// a note of its own, since these notes are later deleted icon by icon.
Popup* MakeNote(std::wstring_view name, const std::wstring& text)
{
    auto popup = std::make_unique<Popup>();
    popup->SetName(std::wstring(name));
    popup->SetText(text);
    return popup.release();
}

bool PartNamed(const Control& control, int32_t index, std::wstring_view name)
{
    const Control* part = control.GetTooltipPart(index);
    return part != nullptr && part->GetName() == name;
}

void SetDrawParameters(Control& icon, float brightness, float saturation)
{
    icon.SetBrightness(brightness);
    icon.SetSaturation(saturation);
}

}  // namespace

// Works out how many uses are still recharging, how dark the two parts of the clock are, and where
// its hand stands. With 3 uses, a cooldown of 4000 and 9000 ms left, pending is 3, darkNow 235,
// darkNext 181, and the hand stands at three quarters of a turn. A skill without uses or cooldown
// gets the default clock.
RechargeClock ComputeRechargeClock(uint32_t uses, int32_t cooldownMs, uint32_t readyTick, uint32_t now, bool hasRow)
{
    RechargeClock clock;
    if (uses == 0 || cooldownMs <= 0) return clock;
    // The signed difference of two unsigned ticks stays right when the counter wraps: a ready tick
    // of 100 with now at 0xFFFFFF9C gives 200, not a huge number. Zero or less means that the
    // recharge is over.
    const int32_t left = static_cast<int32_t>(readyTick - now);
    if (hasRow) {
        // Adding cooldownMs - 1 makes the division round up, so a cooldown that has partly run
        // still counts: (4000 + 9000 - 1) / 4000 = 3. With nothing left it is 3999 / 4000 = 0.
        const int32_t numerator = Wrap(static_cast<int64_t>(cooldownMs) + left - 1);
        clock.pending = std::max(0, numerator / cooldownMs);
    }
    // Spreads the darkness over the uses: with all of them pending the value is 160 + 75 = 235,
    // and each use regained takes one step off. The 75 keeps the last pending use visibly dark.
    const float step = 160.0f / static_cast<float>(uses);
    if (clock.pending > 0) clock.darkNow = static_cast<uint8_t>(static_cast<int32_t>(std::trunc(clock.pending * step + 75.0f)));
    if (clock.pending >= 2)
        clock.darkNext = static_cast<uint8_t>(static_cast<int32_t>(std::trunc((clock.pending - 1) * step + 75.0f)));
    // The remainder is the time left of the cooldown running now: 9000 % 4000 = 1000, a fraction
    // of 0.25, which puts the hand at 0.75 of a turn.
    const float frac = left > 0 ? static_cast<float>(left % cooldownMs) / static_cast<float>(cooldownMs) : 0.0f;
    // An exact multiple of the cooldown, or no time left, gives a full turn here, which the loops
    // below bring back to 0. The result therefore lies from 0 up to, but not including, a full
    // turn.
    float theta = (1.0f - frac) * kTwoPi;
    while (theta >= kTwoPi) theta -= kTwoPi;
    while (theta < 0.0f) theta += kTwoPi;
    clock.theta = theta;
    return clock;
}

bool SkillPaysWithLife(const Actions::Skill& skill)
{
    return SkillStat(skill, 869) != 0;
}

int32_t SkillCostNow(const Actions::Skill& skill)
{
    int32_t cost = skill.manaCost;
    if (skill.HasActiveSkillType17()) {
        // For these skills manaCost is a percentage of the stat read here: 35 with a stat of 1200
        // gives 42000 / 100 = 420.
        const int32_t maximum = SkillStat(skill, SkillPaysWithLife(skill) ? 248 : 249);
        cost = Wrap(static_cast<int64_t>(cost) * maximum) / 100;
    }
    const int32_t change = SkillStat(skill, skill.HasActiveSkillType16() ? 871 : 796);
    // A change of -100 or lower makes the skill free. Widening to 64 bits first lets even the
    // lowest 32-bit value be negated without overflow.
    if (-static_cast<int64_t>(change) >= 100) return 0;
    // A negative change lowers the cost and a positive one raises it: a cost of 50 becomes 40 at
    // -20 and 65 at +30. The division truncates the adjustment, not the result, so 7 at -50 gives
    // 7 - 3 = 4.
    return Wrap(cost - Wrap(static_cast<int64_t>(cost) * -static_cast<int64_t>(change)) / 100);
}

SkillsBar::SkillsBar()
{
    SetAutoSize(true, true);
    mouseButtonsImage_ = GetImageReference(L"Art/2DArt/UIImages/HUD/SkillsBarMouseButtons");
    auraFrameImage_ = GetImageReference(L"Art/2DArt/UIImages/HUD/AuraFrame");
    auraCircleImage_ = GetImageReference(L"Art/2DArt/UIImages/HUD/AuraCircle");
    buttonSize_ = NumberConstant(L"$skillsBarButtonSize");
    mouseSkillsX_ = NumberConstant(L"$skillsBarMouseSkillsX");
    mouseSkillsY_ = NumberConstant(L"$skillsBarMouseSkillsY");
    keySkillsX_ = NumberConstant(L"$skillsBarKeySkillsX");
    keySkillsY_ = NumberConstant(L"$skillsBarKeySkillsY");
    mouseIconX_ = NumberConstant(L"$skillsBarMouseIconX");
    mouseIconY_ = NumberConstant(L"$skillsBarMouseIconY");
    topButtonGap_ = NumberConstant(L"$skillsBarTopButtonGap");
    bottomButtonGap_ = NumberConstant(L"$skillsBarBottomButtonGap");

    for (int32_t index = 0; index < kSlotCount; ++index) {
        auto icon = std::make_unique<SkillIcon>();
        SkillIcon* made = icon.get();
        // The child list takes the icon over; the slot keeps a plain pointer to it, valid for as
        // long as the icon stays a child.
        Children().Append(icon.release());
        made->SetMouseEnabled(true);
        made->SetSize(buttonSize_, buttonSize_);
        if (index < kMouseSlots)
            made->SetPosition(mouseSkillsX_ + static_cast<float>(index) * (buttonSize_ + topButtonGap_), mouseSkillsY_);
        else
            made->SetPosition(keySkillsX_ + static_cast<float>(index - kMouseSlots) * (buttonSize_ + bottomButtonGap_),
                              keySkillsY_);
        made->MouseDown.AddFixed([this](Control* control, MouseEvent* event) {
            if (event == nullptr || event->button != kMouseLeft) return;
            event->handled = true;
            OpenChooser(static_cast<SkillIcon&>(*control));
        });
        // Binding and clearing use slot.icon without a null check, so every slot must have its
        // icon before a session is set.
        Slot(index).icon = made;
    }

    // Builds labelFont_ now, so that it is ready before anything is drawn, without waiting for a
    // font change.
    OnFontChanged();
    numberColour_ = GetConstantColour(L"$numberColour").second;
    dimNumberColour_ = ScaleColourRGB(numberColour_, 0.5f);

    // An image button: its own three images, no generic side pieces.
    auto button = std::make_unique<ButtonBase>(false);
    detonateButton_ = button.get();
    Children().Append(button.release());
    // Starts hidden and disabled; OnServerFlagChanged turns both on and off together.
    detonateButton_->SetVisible(false);
    detonateButton_->SetEnabled(false);
    detonateButton_->SetButtonImage(L"Art/2DArt/UIImages/Buttons/DetonateButtonNormal", kButtonNormal);
    detonateButton_->SetButtonImage(L"Art/2DArt/UIImages/Buttons/DetonateButtonHover", kButtonPressed);
    detonateButton_->SetButtonImage(L"Art/2DArt/UIImages/Buttons/DetonateButtonNormal", kButtonHover);
    const ImageReference& image = detonateButton_->Images(kButtonNormal).middle;
    detonateButton_->SetSize(image.Width(), image.Height());
    detonateButton_->SetHorizontalAnchor(3, detonateButton_->GetX());
    // Places the button above the bar's top edge with a gap of 26: a height of 40 gives y = -66.
    detonateButton_->SetY(-detonateButton_->GetHeight() - 26.0f);
    detonateButton_->Clicked.AddFixed([this](Control*) { DetonateMines(); });
    auto tooltip = std::make_unique<Popup>();
    tooltip->SetText(L"Detonate all the Remote Mines you have placed.");
    detonateButton_->SetTooltipPart(1, tooltip.release());
}

SkillsBar::~SkillsBar()
{
    // Takes the bar off the session, actor, table and life, which would otherwise keep calling a
    // destroyed listener.
    SetSession(nullptr);
    // The kept notes go before the icons do: take them off first.
    for (int32_t index = 0; index < kSlotCount; ++index) {
        SkillSlot& slot = Slot(index);
        // The pointer comparison picks out the slot's own cost note. Any other note at part 0
        // belongs to the icon and is left to it.
        if (slot.costNote && slot.icon->GetTooltipPart(0) == slot.costNote.get()) slot.icon->RemoveTooltipPart(0);
    }
}

uint32_t SkillsBar::Now() const
{
    return ticks_ ? ticks_() : Platform::TickCount();
}

Game::Actor* SkillsBar::PlayerActor() const
{
    return session_ != nullptr ? session_->LocalActor() : nullptr;
}

Game::Life* SkillsBar::PlayerLife() const
{
    Game::Actor* actor = PlayerActor();
    if (actor == nullptr || actor->Components().object == nullptr) return nullptr;
    return Game::GetLifeComponent(*actor->Components().object);
}

int32_t SkillsBar::CostPoolNow(Game::Life& life) const
{
    // Follows the actor's stat 869, the one SkillPaysWithLife tests on a skill: when it is set,
    // the pool that costs are checked against is current life instead of mana.
    return life.Stat(869) != 0 ? life.LifeOf().Current() : life.Mana().Current();
}

void SkillsBar::Unbind()
{
    // Makes a second call harmless, and guards session_, which is used unchecked on the next line.
    if (!boundToSession_) return;
    session_->StatusRecordReceived.Remove(this, &SkillsBar::OnStatusRecord);
    // Only the player the session still has: one that went away took its lists along.
    Game::Actor* actor = PlayerActor();
    const bool sameActor = actor != nullptr && actor == boundActor_;
    if (sameActor) actor->RemoveListener(this);
    ClearAllSlots();
    // The table's address is compared as well, because the remembered pointer may only be used
    // while the actor still has that very table.
    if (sameActor && &actor->GetActionTable() == boundTable_) boundTable_->RemoveListener(this);
    if (boundLife_ != nullptr && PlayerLife() == boundLife_) boundLife_->RemoveListener(this);
    boundActor_ = nullptr;
    boundTable_ = nullptr;
    boundLife_ = nullptr;
    boundToSession_ = false;
    detonateButton_->SetVisible(false);
    detonateButton_->SetEnabled(false);
}

void SkillsBar::SetSession(Network::InstanceSession* session)
{
    // Must come before session_ is replaced: Unbind reaches the old event and the old player
    // through it.
    Unbind();
    session_ = session;
    if (session_ == nullptr) return;
    session_->StatusRecordReceived.Add(this, &SkillsBar::OnStatusRecord);
    boundToSession_ = true;
    boundActor_ = PlayerActor();
    if (boundActor_ != nullptr) {
        boundActor_->AddListener(this);
        boundTable_ = &boundActor_->GetActionTable();
        boundTable_->AddListener(this);
    }
    boundLife_ = PlayerLife();
    if (boundLife_ != nullptr) {
        boundLife_->AddListener(this);
        // Set before ReapplyBindings below, which checks each bound skill's cost against this
        // pool.
        costPool_ = CostPoolNow(*boundLife_);
    }

    const Game::CurrentArea* area = session_->World().GetCurrentArea();
    const bool town = area != nullptr && area->isTown;
    if (!town) {
        inTown_ = false;
        for (int32_t index = 0; index < kKeySlots; ++index) UpdateKeyLabel(index);
        Children().ForEach([](Control* child) { child->DeleteTooltipPartByName(std::wstring(kTownNote)); });
    } else if (!inTown_) {
        // The notes are made only on the change into town. ClearSlot leaves them in place, so a
        // new session that is also in town finds them still there.
        inTown_ = true;
        Children().ForEach([](Control* child) { child->SetTooltipPart(0, MakeNote(kTownNote, kTownNoteText)); });
    }
    // Comes last because binding depends on the area: a town note at part 0 keeps the weapon and
    // cost notes out, and inTown_ decides how bright the icons are.
    ReapplyBindings();
}

void SkillsBar::OnStatusRecord(std::array<uint8_t, 6> first, std::array<uint8_t, 10> last)
{
    std::array<uint16_t, 3> mouse{};
    std::array<uint16_t, 5> keys{};
    // Ids are stored low byte first: bytes 0x34 0x12 give 0x1234. Six bytes make the three mouse
    // ids, and ten make the five key ids.
    for (size_t i = 0; i < mouse.size(); ++i) mouse[i] = static_cast<uint16_t>(first[2 * i] | first[2 * i + 1] << 8);
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint16_t>(last[2 * i] | last[2 * i + 1] << 8);
    ApplyBindings(mouse, keys);
}

void SkillsBar::BeforeChange(Actions::ActionTable&)
{
    // Lets go of every skill before the table alters its contents. AfterChange looks them up again
    // by id, so a replaced skill object is picked up under its old id.
    ClearAllSlots();
}

void SkillsBar::AfterChange(Actions::ActionTable&)
{
    ReapplyBindings();
}

void SkillsBar::ClearAllSlots()
{
    for (int32_t index = 0; index < kSlotCount; ++index) ClearSlot(Slot(index));
}

void SkillsBar::ReapplyBindings()
{
    if (session_ == nullptr) return;
    const std::array<uint8_t, 16>& record = session_->StatusRecord();
    std::array<uint8_t, 6> first{};
    std::array<uint8_t, 10> last{};
    std::copy_n(record.begin(), 6, first.begin());
    std::copy_n(record.begin() + 6, 10, last.begin());
    OnStatusRecord(first, last);
}

void SkillsBar::ApplyBindings(const std::array<uint16_t, 3>& mouse, const std::array<uint16_t, 5>& keys)
{
    for (int32_t index = 0; index < kMouseSlots; ++index) BindSlot(mouseSlots_[index], mouse[index]);
    for (int32_t index = 0; index < kKeySlots; ++index) BindSlot(keySlots_[index], keys[index]);
}

void SkillsBar::BindSlot(SkillSlot& slot, uint16_t id)
{
    Game::Actor* actor = PlayerActor();
    // Id 0 stands for an empty slot. An id the table does not know, or a missing player, clears
    // the slot as well.
    Actions::Skill* skill = id != 0 && actor != nullptr ? actor->GetActionTable().FindById(id) : nullptr;
    if (skill == nullptr)
        ClearSlot(slot);
    else
        SetSlotSkill(slot, *skill);
}

void SkillsBar::SetSlotSkill(SkillSlot& slot, Actions::Skill& skill)
{
    SkillIcon& icon = *slot.icon;
    const std::shared_ptr<Actions::Skill> current = slot.skill.lock();
    // Short cut for a skill already bound whose note state fits: enabled with no note at part 0,
    // or disabled with one. Only the cost can have changed then, so the popup is not rebuilt. An
    // enabled skill showing a cost or town note takes the full path.
    if (current.get() == &skill && (icon.GetTooltipPart(0) != nullptr) == !skill.enabled) {
        UpdateCostState(slot);
        return;
    }
    slot.skill = skill.weak_from_this();
    if (skill.levelRow)
        icon.SetSkill(slot.skill);
    else if (skill.actionType == Actions::NameId16("Move"))
        icon.SetImage(L"Art/2DArt/UIImages/Skills/MoveOnly");

    if (skill.enabled) {
        // Removes the weapon note alone; a town or cost note at part 0 is not tied to the skill
        // being enabled.
        if (PartNamed(icon, 0, kWeaponNote)) icon.DeleteTooltipPart(0);
    } else if (icon.GetTooltipPart(0) == nullptr) {
        icon.SetTooltipPart(0, MakeNote(kWeaponNote, kWeaponNoteText));
    }
    // Must follow the weapon note handling, as it reads the name at part 0 and a weapon note found
    // there blocks the cost note.
    UpdateCostState(slot);

    icon.DeleteTooltipPart(1);
    if (skill.levelRow) {
        // The popup gets a weak reference, so an open tooltip does not keep a removed skill alive.
        auto popup = std::make_unique<SkillPopup>(skill.weak_from_this());
        popup->SetRefreshPending(true);
        popup->SetWidth(920.0f);
        popup->SetBorderPosition(kBorderInside);
        icon.SetTooltipPart(1, popup.release());
    } else if (skill.actionType == Actions::NameId16("Move")) {
        auto popup = std::make_unique<Popup>();
        popup->SetMaxWidth(600.0f);
        popup->SetText(L"Move only");
        icon.SetTooltipPart(1, popup.release());
    }
}

void SkillsBar::ClearSlot(SkillSlot& slot)
{
    slot.skill.reset();
    slot.icon->SetSkill({});
    slot.icon->DeleteTooltipPart(1);
    // The town note stays with the area, whatever the slot holds.
    if (!PartNamed(*slot.icon, 0, kTownNote)) DropNote(slot);
    SetDrawParameters(*slot.icon, 1.0f, 1.0f);
}

void SkillsBar::DropNote(SkillSlot& slot)
{
    // The cost note belongs to the slot and is only detached, ready for ShowCostNote to use again.
    // Town and weapon notes belong to the icon and are deleted.
    if (slot.costNote && slot.icon->GetTooltipPart(0) == slot.costNote.get())
        slot.icon->RemoveTooltipPart(0);
    else
        slot.icon->DeleteTooltipPart(0);
}

void SkillsBar::ShowCostNote(SkillSlot& slot, std::wstring_view text)
{
    // Made at the first need and then kept, so that a pool hovering around the cost does not
    // create and destroy a popup each time.
    if (!slot.costNote) {
        slot.costNote = std::make_unique<Popup>();
        slot.costNote->SetName(std::wstring(kCostNote));
        // Held by the icon, owned by the slot: the icon must never delete it.
        slot.costNote->SetOwnedByParent(false);
        slot.costNoteText.clear();
    }
    // Pools swing often; the text (one of two) seldom changes.
    if (slot.costNoteText != text) {
        slot.costNoteText.assign(text);
        slot.costNote->SetText(slot.costNoteText);
    }
    slot.icon->SetTooltipPart(0, slot.costNote.get());
}

// Decides brightness, saturation and note from the values passed in and changes nothing itself;
// UpdateCostState applies the result. An empty note in the result means that none is called for.
SkillSlotLook EvaluateSkillSlot(const Actions::Skill& skill, bool inTown, std::wstring_view note,
                                std::wstring_view noteText, int32_t life, int32_t pool)
{
    SkillSlotLook look;
    if (!skill.hasRow) return look;
    // In town the usable and blocked looks are the same, 0.66 bright and without colour. Elsewhere
    // a usable skill shows at 1.0 and 1.0, a blocked one at 0.58 and 0.7.
    const float brightUsable = inTown ? 0.66f : 1.0f;
    const float saturationUsable = inTown ? 0.0f : 1.0f;
    const float brightBlocked = inTown ? 0.66f : 0.58f;
    const float saturationBlocked = inTown ? 0.0f : 0.7f;
    look.note = note;
    look.noteText = noteText;
    if (!note.empty() && note != kCostNote) {
        // A weapon or town note keeps its place and stops the cost note.
        look.brightness = brightUsable;
        look.saturation = saturationUsable;
    } else {
        const bool usesLife = SkillPaysWithLife(skill);
        const int32_t cost = SkillCostNow(skill);
        // The exact amount is enough: a cost of 40 is payable from 40 but not from 39. The lower
        // bound rejects costs that wrapped below zero.
        if (cost >= 0 && cost <= (usesLife ? life : pool)) {
            look.brightness = brightUsable;
            look.saturation = saturationUsable;
            look.note = {};
            look.noteText = {};
        } else {
            look.brightness = brightBlocked;
            look.saturation = saturationBlocked;
            // A cost note already held names the pool of the skill bound now.
            look.note = kCostNote;
            look.noteText = usesLife ? kLifeCostNoteText : kManaCostNoteText;
        }
    }
    // Comes after the cost check so that a disabled skill looks blocked even when it can be paid
    // for. The note chosen above stays.
    if (!skill.enabled) {
        look.brightness = brightBlocked;
        look.saturation = saturationBlocked;
    }
    return look;
}

void SkillsBar::UpdateCostState(SkillSlot& slot)
{
    const std::shared_ptr<Actions::Skill> skill = slot.skill.lock();
    // An expired skill leaves the icon as it is; ClearSlot is what resets the look.
    if (!skill) return;
    SkillIcon& icon = *slot.icon;
    const Control* part = icon.GetTooltipPart(0);
    // A note already held keeps its text, so only the name is passed for it.
    const SkillSlotLook look = EvaluateSkillSlot(*skill, inTown_, part != nullptr ? std::wstring_view(part->GetName())
                                                                                  : std::wstring_view(),
                                                 {}, currentLife_, costPool_);
    SetDrawParameters(icon, look.brightness, look.saturation);
    if (look.note.empty()) {
        // A skill without a row gets an empty note even in town, so the town note has to be spared
        // here by name.
        if (part != nullptr && part->GetName() != kTownNote) DropNote(slot);
    } else if (part == nullptr || (slot.costNote && part == slot.costNote.get())) {
        // Only the cost note is ever given here (the others are set with the area or
        // skill); one already shown takes the text of the skill bound now.
        ShowCostNote(slot, look.noteText);
    }
}

void SkillsBar::OnPoolsChanged(Game::Life& life)
{
    SetPools(life.LifeOf().Current(), CostPoolNow(life));
}

void SkillsBar::SetPools(int32_t newLife, int32_t newPool)
{
    // Skips all eight slots when neither value moved, since a life change can be reported without
    // touching these two numbers.
    if (newLife == currentLife_ && newPool == costPool_) return;
    currentLife_ = newLife;
    costPool_ = newPool;
    for (int32_t index = 0; index < kSlotCount; ++index) UpdateCostState(Slot(index));
}

void SkillsBar::OnServerFlagChanged(bool set)
{
    detonateButton_->SetVisible(set);
    detonateButton_->SetEnabled(set);
}

std::shared_ptr<Actions::Skill> SkillsBar::GetMouseButtonSkill(int32_t button) const
{
    // The mouse slots run left, middle, right, the order in which their ids stand in the status
    // record. An empty or expired slot gives null.
    switch (button) {
    case kMouseLeft: return mouseSlots_[0].skill.lock();
    case kMouseMiddle: return mouseSlots_[1].skill.lock();
    case kMouseRight: return mouseSlots_[2].skill.lock();
    default: return nullptr;
    }
}

std::shared_ptr<Actions::Skill> SkillsBar::GetKeySkill(int32_t index) const
{
    if (index < 0 || index >= kKeySlots) return nullptr;
    return keySlots_[index].skill.lock();
}

void SkillsBar::DetonateMines()
{
    // Checks the button's state as well, so a call that does not come from a click does nothing
    // while the server flag is off.
    if (session_ == nullptr || !detonateButton_->IsEnabled()) return;
    Game::Actor* actor = PlayerActor();
    if (actor == nullptr || actor->Components().object == nullptr) return;
    Settings::GameConfig& config = config_ != nullptr ? *config_ : Settings::GameConfig::Instance();
    uint8_t flags = 0;
    int32_t key = 0;
    // A negative key state means the key is held down. The flags add up: Control held with
    // auto-equip on, and nothing else, gives 4 + 8 = 12.
    if (config.GetActionKey(Settings::kAttackInPlace, key) && Platform::GetKeyState(key) < 0) flags |= 1;
    if (inventoryShown_ && inventoryShown_()) flags |= 2;
    if (Platform::GetKeyState(Platform::VK_CONTROL) < 0) flags |= 4;
    if (config.GetAutoEquip()) flags |= 8;
    // Searches the whole action table, so the skill need not sit in a slot. The player's own
    // object id goes along with the request.
    const uint16_t skillId = actor->GetActionTable().FindSkillByActionType(Actions::NameId16("DetonateMines"));
    session_->StartSkill(skillId, actor->Components().object->Id(), flags);
}

void SkillsBar::UpdateKeyLabel(int32_t index)
{
    if (index < 0 || index >= kKeySlots) return;
    Settings::GameConfig& config = config_ != nullptr ? *config_ : Settings::GameConfig::Instance();
    std::wstring name;
    // Relies on the skill actions being numbered in a row from kSkill1. If the settings have no
    // name for the key, the previous label stays.
    if (config.GetActionKeyName(Settings::kSkill1 + index, name)) keyLabels_[index] = std::move(name);
}

void SkillsBar::UpdateDetonateKeyLabel()
{
    Settings::GameConfig& config = config_ != nullptr ? *config_ : Settings::GameConfig::Instance();
    std::wstring name;
    if (config.GetActionKeyName(Settings::kDetonateMines, name)) detonateLabel_ = std::move(name);
}

void SkillsBar::ShowSlotPopups(bool show)
{
    for (int32_t index = 0; index < kSlotCount; ++index)
        if (Control* popup = Slot(index).icon->GetTooltipPart(1)) popup->SetVisible(show);
}

void SkillsBar::OpenChooser(SkillIcon& icon)
{
    int32_t slotIndex = -1;
    for (int32_t index = 0; index < kSlotCount; ++index)
        if (Slot(index).icon == &icon) slotIndex = index;
    // Without a chooser nothing may be hidden: the popups come back only through its closed
    // callback.
    if (slotIndex < 0 || chooser_ == nullptr) return;
    ShowSlotPopups(false);
    SkillSlot* slot = &Slot(slotIndex);
    // Replaces the callbacks of the slot opened before, so the choice goes to the slot clicked
    // last. They are set before the chooser is shown and capture the bar itself, so they must not
    // be called once the bar is gone.
    chooser_->SetCallbacks(
        [this, slotIndex, slot](std::shared_ptr<Actions::Skill> skill) { AssignChosenSkill(slotIndex, *slot, std::move(skill)); },
        [this] { ShowSlotPopups(true); });
    chooser_->SetVisible(true);
    // The chooser closes itself on losing the focus, so it has to be given the focus first.
    if (UIRoot* root = chooser_->GetRoot()) {
        if (chooser_->IsEnabled() && chooser_->AcceptsFocus() && chooser_->IsShownOnScreen())
            root->SetFocus(chooser_);
        else
            root->ClearFocus();
    }
}

void SkillsBar::AssignChosenSkill(int32_t slotIndex, SkillSlot& slot, std::shared_ptr<Actions::Skill> skill)
{
    // A null skill is the clear entry and is sent as id 0, the value BindSlot reads as empty. The
    // slot changes at once, without waiting for the session's answer.
    uint16_t id = 0;
    if (skill) {
        SetSlotSkill(slot, *skill);
        id = skill->id;
    } else {
        ClearSlot(slot);
    }
    if (session_ != nullptr) session_->SetSkillSlot(static_cast<uint8_t>(slotIndex), id);
}

void SkillsBar::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    // Turns the aura circle by 360 degrees per unit of elapsed time, in whole degrees: from 350,
    // an elapsed 0.05 adds 18, and 368 wraps to 8.
    auraAngle_ = static_cast<uint32_t>(static_cast<int64_t>(std::trunc(elapsed * 360.0f + static_cast<float>(auraAngle_))) % 360);
}

void SkillsBar::OnFontChanged()
{
    Frame::OnFontChanged();
    float scale = GetFontScale();
    // A scale near zero counts as unset and is replaced by 1.
    if (scale < 0.01f) scale = 1.0f;
    const uint16_t size = static_cast<uint16_t>(std::trunc(NumberConstant(L"$globalFontSizeNormal")));
    labelFont_ = FontDescription(GetConstantText(L"$fontName").second, false, false, size, scale, false);
    // Keeps labels readable by raising the scale until the font reaches 11: a size of 12 gets 11 /
    // 12, about 0.92. The check on size avoids dividing by zero.
    if (labelFont_.ScaledSize() < 11 && size != 0)
        labelFont_ = FontDescription(labelFont_.FaceName(), false, false, size, 11.0f / static_cast<float>(size), false);
}

RechargeClock SkillsBar::SlotClock(int32_t index) const
{
    const std::shared_ptr<Actions::Skill> skill = Slot(index).skill.lock();
    if (!skill || skill->storedUses <= 0) return {};
    return ComputeRechargeClock(static_cast<uint32_t>(skill->storedUses), skill->cooldown, skill->rechargeTime, Now(),
                                static_cast<bool>(skill->levelRow));
}

void SkillsBar::DrawRechargeClock(const DrawContext& context, const SkillIcon& icon, const Actions::Skill& skill)
{
    // The caller must have checked that storedUses is above 0; a negative count would turn into a
    // huge unsigned one here.
    const uint32_t uses = static_cast<uint32_t>(skill.storedUses);
    const RechargeClock clock = ComputeRechargeClock(uses, skill.cooldown, skill.rechargeTime, Now(),
                                                     static_cast<bool>(skill.levelRow));
    DrawContext at = context;
    at.origin.x += icon.GetX();
    at.origin.y += icon.GetY();
    const float w = icon.GetWidth();
    const float h = icon.GetHeight();
    const PointF centre{w * 0.5f, h * 0.5f};
    // The border point of a ray at angle a (clockwise from 12 o'clock).
    const auto border = [&](float a) {
        const float dx = std::sin(a);
        const float dy = -std::cos(a);
        // Takes the nearer of the two edges the ray would meet. On a 64 by 64 icon a ray at 45
        // degrees has t = 32 / 0.707, about 45.25, and ends in the corner (64, 0). The 1e30 stands
        // in for an edge the ray runs parallel to.
        const float tx = std::fabs(dx) > 1e-6f ? centre.x / std::fabs(dx) : 1e30f;
        const float ty = std::fabs(dy) > 1e-6f ? centre.y / std::fabs(dy) : 1e30f;
        const float t = std::min(tx, ty);
        return PointF{centre.x + dx * t, centre.y + dy * t};
    };
    const uint32_t nowColour = static_cast<uint32_t>(clock.darkNow) << 24;
    const uint32_t nextColour = static_cast<uint32_t>(clock.darkNext) << 24;
    // Eight octants from 12 o'clock; the one the ray is in is split at the ray.
    const float octant = std::numbers::pi_v<float> / 4.0f;
    // An octant never spans a corner of a square icon, so one triangle fills it exactly; a wider
    // wedge would cut the corner off.
    for (int32_t k = 0; k < 8; ++k) {
        const float from = static_cast<float>(k) * octant;
        const float to = static_cast<float>(k + 1) * octant;
        const auto fill = [&](float a, float b, uint32_t colour) {
            if (!(b > a) || (colour >> 24) == 0) return;
            const PointF points[3] = {centre, border(a), border(b)};
            FillPolygon(points, 3, colour, at);
        };
        // The part the hand has passed already shows the darkness of one pending use fewer, the
        // rest that of now. With 2 of 2 uses pending these are 155 and 235, so the end of a turn
        // runs smoothly into the next.
        if (clock.theta >= to) {
            fill(from, to, nextColour);
        } else if (clock.theta <= from) {
            fill(from, to, nowColour);
        } else {
            fill(from, clock.theta, nextColour);
            fill(clock.theta, to, nowColour);
        }
    }
    if (clock.theta > 0.0f && clock.theta < kTwoPi) {
        DrawLine(at, {w * 0.5f, 0.0f}, centre, 0x64787878u);
        DrawLine(at, centre, border(clock.theta), 0x64787878u);
    }
    // Shows the uses ready now, 3 - 1 = 2 for example. A skill with a single use needs no number.
    if (uses > 1) {
        const std::wstring number = std::to_wstring(static_cast<int64_t>(uses) - clock.pending);
        DrawText(at, labelFont_, number, -1, {3.0f, 0.0f, w, h}, 0, 0xFFFFFFFFu, 0, 0xFF000000u);
    }
}

void SkillsBar::DrawKeyLabel(const DrawContext& context, const Control& over, const std::wstring& text, bool bright)
{
    const float x = over.GetX(), y = over.GetY(), w = over.GetWidth(), h = over.GetHeight();
    const float s = static_cast<float>(labelFont_.PointSize());
    // One text row along the bottom edge, in whole pixels: an icon at (100, 200) of size 64 with a
    // point size of 14 gives 105, 250, 159, 264.
    const RectF rect{std::trunc(x + 5.0f), std::trunc(y + h - s), std::trunc(x + w - 5.0f), std::trunc(y + h)};
    DrawText(context, labelFont_, text, -1, rect, 0, bright ? numberColour_ : dimNumberColour_, 0,
             bright ? 0xFF000000u : 0u);
}

void SkillsBar::DrawForeground(const DrawContext& context)
{
    if (session_ == nullptr) return;
    for (int32_t index = 0; index < kSlotCount; ++index) {
        const std::shared_ptr<Actions::Skill> skill = Slot(index).skill.lock();
        if (Slot(index).icon != nullptr && skill && skill->storedUses > 0)
            DrawRechargeClock(context, *Slot(index).icon, *skill);
    }
    if (Game::Life* life = PlayerLife()) {
        for (int32_t index = 0; index < kSlotCount; ++index) {
            const std::shared_ptr<Actions::Skill> skill = Slot(index).skill.lock();
            if (!skill || !skill->HasActiveSkillType16()) continue;
            const bool active = std::any_of(life->Buffs().begin(), life->Buffs().end(), [&](const Game::BuffEntry& entry) {
                // An aura counts as active when a buff on the player carries the skill's id in
                // value4.
                return entry.buff && entry.buff->value4 == skill->id;
            });
            if (!active) continue;
            const SkillIcon& icon = *Slot(index).icon;
            // Centres the frame on the icon even if it is larger: 64 against 80 shifts it 8 to the
            // left.
            const float left = icon.GetX() + (icon.GetWidth() - auraFrameImage_.Width()) * 0.5f;
            const float top = icon.GetY() + (icon.GetHeight() - auraFrameImage_.Height()) * 0.5f;
            DrawImageAt(context, auraFrameImage_, left, top);
            // The circle fills the frame's rectangle, turned about its centre.
            const float w = auraFrameImage_.Width(), h = auraFrameImage_.Height();
            // An image without a size would divide by zero, so it keeps a scale of 1.
            const float sx = auraCircleImage_.Width() > 0 ? w / auraCircleImage_.Width() : 1.0f;
            const float sy = auraCircleImage_.Height() > 0 ? h / auraCircleImage_.Height() : 1.0f;
            // The factor is pi / 180, turning whole degrees into the radians the call takes.
            DrawImage({}, auraCircleImage_, {auraCircleImage_.Width() * 0.5f, auraCircleImage_.Height() * 0.5f}, context,
                      {left + w * 0.5f, top + h * 0.5f}, {sx, sy}, static_cast<float>(auraAngle_) * 0.017453225356045796f,
                      false, false);
        }
    }
    // Labels come after the clocks and auras so that they stay on top. A label is bright only if
    // its slot holds a living skill outside town.
    for (int32_t index = 0; index < kKeySlots; ++index)
        DrawKeyLabel(context, *keySlots_[index].icon, keyLabels_[index], !keySlots_[index].skill.expired() && !inTown_);
    if (detonateButton_->IsVisible()) DrawKeyLabel(context, *detonateButton_, detonateLabel_, true);
    DrawImageAt(context, mouseButtonsImage_, mouseIconX_, mouseIconY_);
}

}  // namespace UI
