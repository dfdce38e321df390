// The curses: after the shared cast, an effect object at the target point plays "curse",
// scaled to the curse's radius over its base radius. The eleven classes differ only in
// the MiscAnimated row their effect shows.
#pragma once

#include "actions/Curse.h"
#include "skillvisuals/Presentation.h"
#include "skillvisuals/SkillVisualHelpers.h"

#include <cstdint>

namespace Skills {

// The curse effect's scale: ((s216 + 100) x base / 100, integer division) / base; none
// for an increase that leaves no radius.
float CurseEffectScale(int32_t areaIncrease, int32_t baseRadius = Actions::CurseBaseRadius);
// The effect of the row at the curse's target point, playing "curse", scaled to its
// radius. Shown whether or not the cast cursed anyone.
Game::GameObject& ShowCurse(const Actions::Curse& curse, uint32_t row, int32_t areaIncrease);

template <class Self, uint32_t Row> class ClientCurse : public Presentation<Self, Actions::Curse> {
public:
    static constexpr uint32_t EffectRow = Row;
    using Presentation<Self, Actions::Curse>::Presentation;

    void OnCast(const Game::AnimationEventBase& event) override
    {
        Actions::Curse::OnCast(event);
        ShowCurse(*this, Row, this->Stat(AreaIncreaseStat));
    }
};

#define DKR_CURSE_CLASS_(name, row)                           \
    class name : public ClientCurse<name, row> {              \
    public:                                                   \
        static constexpr const char* ClassName = #name;       \
        using ClientCurse::ClientCurse;                       \
    };

DKR_CURSE_CLASS_(ClientTemporalChains, 39)
DKR_CURSE_CLASS_(ClientElementalWeakness, 40)
DKR_CURSE_CLASS_(ClientFireWeakness, 41)
DKR_CURSE_CLASS_(ClientColdWeakness, 42)
DKR_CURSE_CLASS_(ClientLightningWeakness, 43)
DKR_CURSE_CLASS_(ClientDrainEssence, 44)
DKR_CURSE_CLASS_(ClientPunishment, 45)
DKR_CURSE_CLASS_(ClientEnfeeble, 46)
DKR_CURSE_CLASS_(ClientCriticalWeakness, 47)
DKR_CURSE_CLASS_(ClientProjectileWeakness, 48)
DKR_CURSE_CLASS_(ClientVulnerability, 49)

#undef DKR_CURSE_CLASS_

}  // namespace Skills
