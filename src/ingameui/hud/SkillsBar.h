// The skills bar: the eight skill slots of the local player, three bound to mouse
// buttons and five to keys. Each slot shows its skill's icon with the skill's pop-up as
// tooltip, is darkened with a note when the skill cannot be used now (in town, with the
// equipped weapons, or for its cost), draws a recharge clock over skills with limited
// uses and a turning ring over active auras; a left click opens the slot chooser, whose
// pick is applied at once and sent to the server. The server's bindings (message 33)
// come back through the session's status record.
#pragma once

#include "actions/ActionTable.h"
#include "objects/Actor.h"
#include "objects/Life.h"
#include "ui/Frame.h"
#include "ui/Geometry.h"
#include "ui/ImageReference.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Actions {
class Skill;
}
namespace Network {
class InstanceSession;
}
namespace Settings {
class GameConfig;
}

namespace UI {

class ButtonBase;
class Popup;
class SkillIcon;
class SkillSlotChooser;

struct SkillSlot {
    SkillIcon* icon = nullptr;
    std::weak_ptr<Actions::Skill> skill;
    // The slot's own cost note, made once and put on or taken off part 0 as the pools
    // change; the bar owns it, the icon only holds it.
    std::unique_ptr<Popup> costNote;
    // The text last given to the cost note (it is given no other).
    std::wstring costNoteText;
};

// The recharge clock of a skill with limited uses at the tick count `now`.
struct RechargeClock {
    int32_t pending = 0;     // uses still recharging
    uint8_t darkNow = 0;     // alpha over the part the sweep has not reached
    uint8_t darkNext = 0;    // alpha over the swept part
    float theta = 0.0f;      // the sweep, radians clockwise from 12 o'clock, in [0, 2 pi)
};
// A cooldown of 0 (or below) has nothing pending and no sweep.
RechargeClock ComputeRechargeClock(uint32_t uses, int32_t cooldownMs, uint32_t readyTick, uint32_t now, bool hasRow);

// What a skill costs now, in the pool that pays it: its base cost, a percentage of the
// pool's maximum for percentage costs, then the cost change (871 for reserving skills,
// else 796); a change of -100 % or less makes it free. 32-bit arithmetic wraps.
int32_t SkillCostNow(const Actions::Skill& skill);
// Whether the skill's costs are paid from life (its stat 869).
bool SkillPaysWithLife(const Actions::Skill& skill);

// How a slot looks: its draw parameters and the note its tooltip part 0 holds (empty:
// none), from the note it held before, the town flag and the pools. The note and its
// text view either the ones passed in or the constants below.
struct SkillSlotLook {
    float brightness = 1.0f;
    float saturation = 1.0f;
    std::wstring_view note;
    std::wstring_view noteText;
};
SkillSlotLook EvaluateSkillSlot(const Actions::Skill& skill, bool inTown, std::wstring_view note,
                                std::wstring_view noteText, int32_t life, int32_t pool);
// The notes of part 0 and their texts.
inline constexpr wchar_t kTownNoteName[] = L"disabled_note";
inline constexpr wchar_t kTownNoteText[] = L"[Skills disabled in town]";
inline constexpr wchar_t kWeaponNoteName[] = L"equip_disabled_note";
inline constexpr wchar_t kWeaponNoteText[] = L"[Skill can't be used with the equipped weapon(s)]";
inline constexpr wchar_t kCostNoteName[] = L"insufficient_mana";
inline constexpr wchar_t kManaCostNoteText[] = L"[Not enough mana]";
inline constexpr wchar_t kLifeCostNoteText[] = L"[Not enough life]";

class SkillsBar : public Frame,
                  public Game::ActorListener,
                  public Game::LifeListener,
                  public Actions::ActionTableListener {
public:
    static constexpr int32_t kMouseSlots = 3;
    static constexpr int32_t kKeySlots = 5;
    static constexpr int32_t kSlotCount = kMouseSlots + kKeySlots;

    SkillsBar();
    ~SkillsBar() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Unbinds from the previous session and binds to the new one (or none).
    void SetSession(Network::InstanceSession* session);
    // The chooser a slot click opens (the HUD owner's "skillsList").
    void SetChooser(SkillSlotChooser* chooser) { chooser_ = chooser; }
    // The settings the key names come from (default: the program's).
    void SetConfig(Settings::GameConfig* config) { config_ = config; }
    // The millisecond tick count (default: the system's).
    void SetTickSource(std::function<uint32_t()> ticks) { ticks_ = std::move(ticks); }
    // Whether the inventory panel is shown (bit 1 of the detonation's flags).
    void SetInventoryShown(std::function<bool()> shown) { inventoryShown_ = std::move(shown); }

    // Button 1 left, 4 middle, 2 right; any other value gives none.
    std::shared_ptr<Actions::Skill> GetMouseButtonSkill(int32_t button) const;
    std::shared_ptr<Actions::Skill> GetKeySkill(int32_t index) const;
    void DetonateMines();
    void UpdateKeyLabel(int32_t index);
    void UpdateDetonateKeyLabel();
    void ShowSlotPopups(bool show);
    void ApplyBindings(const std::array<uint16_t, 3>& mouse, const std::array<uint16_t, 5>& keys);
    void OpenChooser(SkillIcon& icon);
    void AssignChosenSkill(int32_t slotIndex, SkillSlot& slot, std::shared_ptr<Actions::Skill> skill);

    // Listener operations.
    void BeforeChange(Actions::ActionTable& table) override;
    void AfterChange(Actions::ActionTable& table) override;
    void OnPoolsChanged(Game::Life& life) override;
    // The player's life and the pool that pays the costs changed: the slots' looks again.
    void SetPools(int32_t life, int32_t pool);
    void OnServerFlagChanged(bool set) override;

    void Update(float now, float elapsed) override;
    void DrawForeground(const DrawContext& context) override;
    void OnFontChanged() override;

    // Slot 0-2 mouse, 3-7 keys.
    SkillSlot& Slot(int32_t index) { return index < kMouseSlots ? mouseSlots_[index] : keySlots_[index - kMouseSlots]; }
    const SkillSlot& Slot(int32_t index) const
    {
        return index < kMouseSlots ? mouseSlots_[index] : keySlots_[index - kMouseSlots];
    }
    ButtonBase& DetonateButton() const { return *detonateButton_; }
    bool InTown() const { return inTown_; }
    uint32_t AuraAngle() const { return auraAngle_; }
    const std::array<std::wstring, kKeySlots>& KeyLabels() const { return keyLabels_; }
    const std::wstring& DetonateLabel() const { return detonateLabel_; }
    const FontDescription& LabelFont() const { return labelFont_; }
    // The clock a slot's skill shows now; pending 0 and no label for a slot without one.
    RechargeClock SlotClock(int32_t index) const;

private:
    void OnStatusRecord(std::array<uint8_t, 6> first, std::array<uint8_t, 10> last);
    void ClearAllSlots();
    void ReapplyBindings();
    void BindSlot(SkillSlot& slot, uint16_t id);
    void SetSlotSkill(SkillSlot& slot, Actions::Skill& skill);
    void ClearSlot(SkillSlot& slot);
    // Takes part 0 off the slot's icon: the slot's cost note is kept, any other deleted.
    void DropNote(SkillSlot& slot);
    void ShowCostNote(SkillSlot& slot, std::wstring_view text);
    void UpdateCostState(SkillSlot& slot);
    void Unbind();
    Game::Actor* PlayerActor() const;
    Game::Life* PlayerLife() const;
    int32_t CostPoolNow(Game::Life& life) const;
    uint32_t Now() const;
    void DrawRechargeClock(const DrawContext& context, const SkillIcon& icon, const Actions::Skill& skill);
    void DrawKeyLabel(const DrawContext& context, const Control& over, const std::wstring& text, bool bright);

    Network::InstanceSession* session_ = nullptr;
    SkillSlotChooser* chooser_ = nullptr;
    Settings::GameConfig* config_ = nullptr;
    std::function<uint32_t()> ticks_;
    std::function<bool()> inventoryShown_;
    bool inTown_ = false;
    std::array<SkillSlot, kMouseSlots> mouseSlots_;
    std::array<SkillSlot, kKeySlots> keySlots_;
    std::array<std::wstring, kKeySlots> keyLabels_;
    std::wstring detonateLabel_;
    int32_t currentLife_ = 0;
    int32_t costPool_ = 0;
    ImageReference mouseButtonsImage_, auraFrameImage_, auraCircleImage_;
    float buttonSize_ = 0, topButtonGap_ = 0, bottomButtonGap_ = 0, mouseSkillsX_ = 0, mouseSkillsY_ = 0,
          keySkillsX_ = 0, keySkillsY_ = 0, mouseIconX_ = 0, mouseIconY_ = 0;
    FontDescription labelFont_;
    uint32_t numberColour_ = 0;
    uint32_t dimNumberColour_ = 0;
    ButtonBase* detonateButton_ = nullptr;
    uint32_t auraAngle_ = 0;
    bool boundToSession_ = false;
    Game::Actor* boundActor_ = nullptr;
    Actions::ActionTable* boundTable_ = nullptr;
    Game::Life* boundLife_ = nullptr;
};

}  // namespace UI
