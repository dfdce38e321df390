// What the one-shot spells show when their cast takes effect: effect objects at the
// caster or at the target point, played, scaled to the skill's area and left to the
// world, and the few spells that show something else (a sound, a sword, a pack on each
// wall block).
#pragma once

#include "actions/lasting/Charges.h"
#include "actions/lasting/FrostWall.h"
#include "actions/monsters/Departures.h"
#include "actions/monsters/MonsterSpells.h"
#include "actions/monsters/ZombieBossExtract.h"
#include "actions/spells/AreaHitSpells.h"
#include "actions/spells/BuffSpells.h"
#include "actions/spells/Bursts.h"
#include "actions/spells/CheckedSpells.h"
#include "actions/spells/CorpseSpells.h"
#include "skillvisuals/Presentation.h"

#include <cstdint>

namespace Skills {

// Discharge's spread of its Render factors: radius = 30 x (100 + s) / 100 in integers
// (none below 0), spread = radius x 1.66 x 0.033333335 / scale.
float DischargeSpread(int32_t areaIncrease, float scale);
// The Positioned scale of the Discharge effects: 0.5 for look variant 1, else 1.0.
float DischargeScale(int32_t lookVariant);
// The shock nova's scale: (base x (100 + s) / 100, integer) x 0.8 / base.
float ShockNovaScale(int32_t baseRadius, int32_t areaIncrease);
// The totem earthquake's Render factors: (20 x (100 + s) / 100, integer) x 0.083333336.
float TotemEarthquakeFactor(int32_t areaIncrease);

inline constexpr const wchar_t* RaiseSkeletonSound = L"Audio/Sound Effects/Skills/RaiseSkeleton/Raise_Skelleton_0(#).oggSG";
inline constexpr const wchar_t* FrostWallPack = L"Metadata/Effects/StatusAilments/spells/frostwall/frostwallepk.epk";
inline constexpr const wchar_t* ZombieSwordFile =
    L"Art/Models/ITEMS/Weapons/OneHandWeapons/OneHandSwords/OneHandSwordZombie.fmt";
inline constexpr const wchar_t* ZombieSwordSegment = L"ZombieBoss_mesh|Sword|SwordShape";

// Records at its start which charges the caster holds; its cast shows one effect per
// kind held, at the target point.
class ClientDischarge : public Presentation<ClientDischarge, Actions::Discharge> {
public:
    static constexpr const char* ClassName = "ClientDischarge";
    using Presentation::Presentation;

    void Begin() override;
    void OnCast(const Game::AnimationEventBase& event) override;

    bool hasEnduranceCharges = false;
    bool hasFrenzyCharges = false;
    bool hasPowerCharges = false;
};

#define DKR_SPELL_CAST_CLASS_(name, shared)                                      \
    class name : public Presentation<name, shared> {                             \
    public:                                                                      \
        static constexpr const char* ClassName = #name;                          \
        using Presentation::Presentation;                                        \
        void OnCast(const Game::AnimationEventBase& event) override;            \
    };

DKR_SPELL_CAST_CLASS_(ClientColdSnap, Actions::ColdSnap)
DKR_SPELL_CAST_CLASS_(ClientIceNova, Actions::IceNova)
DKR_SPELL_CAST_CLASS_(ClientShockNova, Actions::ShockNova)
DKR_SPELL_CAST_CLASS_(ClientEnduringCry, Actions::EnduringCry)
DKR_SPELL_CAST_CLASS_(ClientImmortalCall, Actions::ImmortalCall)
DKR_SPELL_CAST_CLASS_(ClientTotemEarthquake, Actions::TotemEarthquake)
DKR_SPELL_CAST_CLASS_(ClientMineFreeze, Actions::MineFreeze)
DKR_SPELL_CAST_CLASS_(ClientRaiseSpectre, Actions::RaiseSpectre)
DKR_SPELL_CAST_CLASS_(ClientRaiseSkeleton, Actions::RaiseSkeleton)
DKR_SPELL_CAST_CLASS_(ClientReviveSkeleton, Actions::ReviveSkeleton)
DKR_SPELL_CAST_CLASS_(ClientSerethFireForm, Actions::SerethFireForm)
DKR_SPELL_CAST_CLASS_(ClientSerethIceForm, Actions::SerethIceForm)
DKR_SPELL_CAST_CLASS_(ClientTrapGroundFire, Actions::TrapGroundFire)
DKR_SPELL_CAST_CLASS_(ClientTrapGroundPoison, Actions::TrapGroundPoison)
DKR_SPELL_CAST_CLASS_(ClientTrapConvert, Actions::TrapConvert)

#undef DKR_SPELL_CAST_CLASS_

// The corpse the totem consumes sinks under two effects at its root bone.
class ClientTotemConsumeCorpse : public Presentation<ClientTotemConsumeCorpse, Actions::TotemConsumeCorpse> {
public:
    static constexpr const char* ClassName = "ClientTotemConsumeCorpse";
    using Presentation::Presentation;

    // The shared cast; then, when the target is a usable corpse, rows 115 and 118 (scale
    // 1.35), each randomly turned, where its root bone is.
    void OnCast(const Game::AnimationEventBase& event) override;
};

// The explosion only forwards to the shared cast.
class ClientSuicideExplosion : public Presentation<ClientSuicideExplosion, Actions::SuicideExplosion> {
public:
    static constexpr const char* ClassName = "ClientSuicideExplosion";
    using Presentation::Presentation;
};

// The portal's opening and its blast, each at the caster with the caster's facing.
class ClientPortalEscape : public Presentation<ClientPortalEscape, Actions::PortalEscape> {
public:
    static constexpr const char* ClassName = "ClientPortalEscape";
    using Presentation::Presentation;

    void OnAnimationEvent(const Game::AnimationEventBase& event) override;
};

// At the contact the boss holds its sword: the sword file on "R_Weapon" and the sword
// segment of its body hidden.
class ClientZombieBossExtract : public Presentation<ClientZombieBossExtract, Actions::ZombieBossExtract> {
public:
    static constexpr const char* ClassName = "ClientZombieBossExtract";
    using Presentation::Presentation;

    void OnContact() override;
};

// Every block of the wall carries the frost wall's effect pack.
class ClientFrostWall : public Presentation<ClientFrostWall, Actions::FrostWall> {
public:
    static constexpr const char* ClassName = "ClientFrostWall";
    using Presentation::Presentation;

    void StartSegment(Utility::Point start, float standing, Utility::Point alongCast, Utility::Point next, float delay,
                      int32_t blocksLeft) override;
};

}  // namespace Skills
