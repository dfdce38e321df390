// The client presentation classes of every registered skill, each a subclass of its
// shared class. Classes whose own presentation is not built yet are bare subclasses:
// they behave exactly as their shared class.
#pragma once

#include "actions/Curse.h"
#include "actions/attacks/BladeFlurry.h"
#include "actions/attacks/Cleave.h"
#include "actions/attacks/FlickerStrike.h"
#include "actions/attacks/LeapSlam.h"
#include "actions/attacks/LightningStrike.h"
#include "actions/attacks/RainOfArrows.h"
#include "actions/attacks/ShieldCharge.h"
#include "actions/attacks/StrikeAction.h"
#include "actions/lasting/Arc.h"
#include "actions/lasting/Charges.h"
#include "actions/lasting/FrostWall.h"
#include "actions/lasting/LastingSpells.h"
#include "actions/lasting/LightningWarp.h"
#include "actions/monsters/Departures.h"
#include "actions/monsters/DeruruHook.h"
#include "actions/monsters/MonsterSpells.h"
#include "actions/monsters/StanceBound.h"
#include "actions/monsters/Storms.h"
#include "actions/monsters/ZombieBossExtract.h"
#include "actions/projectiles/ArrowVariants.h"
#include "actions/projectiles/ProjectileAttack.h"
#include "actions/projectiles/ProjectileSpells.h"
#include "actions/projectiles/SpellProjectile.h"
#include "actions/spells/AreaHitSpells.h"
#include "actions/spells/BuffSpells.h"
#include "actions/spells/Bursts.h"
#include "actions/spells/CheckedSpells.h"
#include "actions/spells/CorpseSpells.h"
#include "skillvisuals/ArcVisuals.h"
#include "skillvisuals/AttackVisuals.h"
#include "skillvisuals/CurseVisuals.h"
#include "skillvisuals/Presentation.h"
#include "skillvisuals/ProjectileVisuals.h"
#include "skillvisuals/RainOfArrowsVisuals.h"
#include "skillvisuals/ScheduleVisuals.h"
#include "skillvisuals/ShieldVisuals.h"
#include "skillvisuals/SpellVisuals.h"
#include "skillvisuals/TrapVisuals.h"
#include "skillvisuals/WarpVisuals.h"

namespace Skills {

#define DKR_PRESENTATION_CLASS_(name, shared)                  \
    class name : public Presentation<name, shared> {           \
    public:                                                    \
        static constexpr const char* ClassName = #name;        \
        using Presentation::Presentation;                      \
    };

// Attacks.
DKR_PRESENTATION_CLASS_(ClientDeruruHook, Actions::DeruruHook)

// Spells.

// Projectiles.
DKR_PRESENTATION_CLASS_(ClientIceSpear, Actions::IceSpear)
DKR_PRESENTATION_CLASS_(ClientPoisonArrow, Actions::PoisonArrow)
DKR_PRESENTATION_CLASS_(ClientFreezingPulse, Actions::FreezingPulse)
DKR_PRESENTATION_CLASS_(ClientFuseArrow, Actions::FuseArrow)
DKR_PRESENTATION_CLASS_(ClientPowerShot, Actions::PowerShot)
DKR_PRESENTATION_CLASS_(ClientBurningArrow, Actions::BurningArrow)
DKR_PRESENTATION_CLASS_(ClientShadowProjectiles, Actions::ShadowProjectiles)
DKR_PRESENTATION_CLASS_(ClientMonsterProjectileWeapon, Actions::MonsterProjectileWeapon)
DKR_PRESENTATION_CLASS_(ClientBallLightning, Actions::BallLightning)
DKR_PRESENTATION_CLASS_(ClientMelee, Actions::RangedAttack)
DKR_PRESENTATION_CLASS_(ClientFrenzy, Actions::RangedFrenzy)
DKR_PRESENTATION_CLASS_(ClientPunctureProjectile, ClientMelee)

#undef DKR_PRESENTATION_CLASS_

}  // namespace Skills
