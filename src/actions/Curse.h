// Curses: spells that affect every hostile object around the target point. One class
// serves every curse name; only the type id differs. The effect itself arrives from
// the server as a buff, so the per-target hook does nothing here; a target that
// reflects curses makes the curse fall on the caster as well, once.
#pragma once

#include "actions/SpellAction.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Actions {

struct ActionRegistration;

// The curse names, each registered for both sides with this one class.
inline constexpr std::array<std::string_view, 11> CurseNames = {
    "TemporalChains", "ElementalWeakness", "FireWeakness",    "ColdWeakness",       "LightningWeakness",
    "DrainEssence",   "Punishment",        "Enfeeble",        "CriticalWeakness",   "ProjectileWeakness",
    "Vulnerability"};
// Appends a row per curse name to the registration table.
void AppendCurseRegistrations(std::vector<ActionRegistration>& rows);

// 0.092 x 180, truncated.
inline constexpr int32_t CurseBaseRadius = 16;

// (stat 216 + 100) x base radius / 100 in unsigned arithmetic.
uint32_t CurseRadius(int32_t areaIncrease, int32_t baseRadius = CurseBaseRadius);
// Cast time with the curse cast speed (stat 864) added to the cast speed.
float CurseCastSeconds(uint32_t castTimeMs, int32_t curseCastSpeed, int32_t castSpeed);

class Curse : public SpellAction {
public:
    Curse(Game::Actor& actor, Skill* skill, uint16_t typeId);

    bool DoCanStart() override;
    uint32_t GetRadius() const override;
    float GetCastTime() const override;
    void OnCast(const Game::AnimationEventBase& event) override;
    // Presentation subclasses show the curse on the object.
    virtual void ApplyCurse(Game::GameObject& object) { (void)object; }

    int32_t baseRadius = CurseBaseRadius;
};

}  // namespace Actions
