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
#include "skillvisuals/FuseArrowVisuals.h"
#include "skillvisuals/LightningVisuals.h"
#include "skillvisuals/Presentation.h"
#include "skillvisuals/ProjectileVisuals.h"
#include "skillvisuals/RainOfArrowsVisuals.h"
#include "skillvisuals/ScheduleVisuals.h"
#include "skillvisuals/ShieldVisuals.h"
#include "skillvisuals/SpellVisuals.h"
#include "skillvisuals/TrapVisuals.h"
#include "skillvisuals/WarpVisuals.h"

namespace Skills {

// Stamps out a presentation class that adds nothing to its shared class except its own type and
// name. The new class passes itself to Presentation as Self, so where the shared class has a
// Clone, the copy is built as the new class and not as the shared one. ClassName is the first
// argument turned into text, so ClientDeruruHook yields "ClientDeruruHook", and renaming the class
// changes that string too. Constructors are inherited through Presentation, so the class is built
// with the same arguments as its shared class. The expansion already ends in a semicolon, so uses
// carry none, and the macro is undefined after the last one.
#define DKR_PRESENTATION_CLASS_(name, shared)                  \
    class name : public Presentation<name, shared> {           \
    public:                                                    \
        static constexpr const char* ClassName = #name;        \
        using Presentation::Presentation;                      \
    };

// Attacks.
DKR_PRESENTATION_CLASS_(ClientDeruruHook, Actions::DeruruHook)

#undef DKR_PRESENTATION_CLASS_

}  // namespace Skills
