// The weapon attack registrations.
#include "actions/attacks/AttackRegistrations.h"

#include "actions/ActionFactories.h"
#include "actions/ActionRegistration.h"
#include "actions/attacks/BladeFlurry.h"
#include "actions/attacks/Cleave.h"
#include "actions/attacks/FlickerStrike.h"
#include "actions/attacks/LeapSlam.h"
#include "actions/attacks/LightningStrike.h"
#include "actions/attacks/ShieldCharge.h"
#include "actions/attacks/StrikeAction.h"

#include <iterator>

namespace Actions {

namespace {

// Builds the rows that tie a weapon attack's name to the function making its action. Nine rows
// share the MeleeStrike class through MakeStrike, which is instantiated with a style and a type
// name; the other seven use MakeAction with a class of their own. AppendWeaponAttackRegistrations
// adds them to the caller's table in a single insert.
template <const StrikeStyle& Style, const char* TypeName>
std::unique_ptr<Action> MakeStrike(Game::Actor& actor, Skill* skill)
{
    return std::make_unique<MeleeStrike>(actor, skill, NameId16(TypeName), Style);
}

// A string literal cannot be a template argument, so the type names are arrays with static storage
// that MakeStrike can be instantiated with. A strike that needs its own type needs an array here
// as well as a row below.
constexpr char Melee[] = "Melee", Backstab[] = "Backstab", InfernalBlow[] = "InfernalBlow",
               ElementalHit[] = "ElementalHit", DoubleStrike[] = "DoubleStrike", DualStrike[] = "DualStrike",
               GlacialHammer[] = "GlacialHammer", Frenzy[] = "Frenzy";

}  // namespace

void AppendWeaponAttackRegistrations(std::vector<ActionRegistration>& rows)
{
    // Melee, Frenzy, ElementalHit and Puncture are shot by a bow or a wand on the other
    // side; Puncture strikes as Melee, under Melee's type.
    const ActionRegistration attacks[] = {
        {"Melee", 1, "MeleeStrike", &MakeStrike<MeleeStrikeStyle, Melee>},
        {"Backstab", 0, "MeleeStrike", &MakeStrike<MeleeStrikeStyle, Backstab>},
        {"InfernalBlow", 0, "MeleeStrike", &MakeStrike<MeleeStrikeStyle, InfernalBlow>},
        {"ElementalHit", 1, "MeleeStrike", &MakeStrike<MeleeStrikeStyle, ElementalHit>},
        {"Puncture", 1, "MeleeStrike", &MakeStrike<MeleeStrikeStyle, Melee>},
        {"DoubleStrike", 0, "DoubleStrike", &MakeStrike<DoubleStrikeStyle, DoubleStrike>},
        {"DualStrike", 0, "DualStrike", &MakeStrike<DualStrikeStyle, DualStrike>},
        {"GlacialHammer", 0, "GlacialHammer", &MakeStrike<GlacialHammerStyle, GlacialHammer>},
        {"Frenzy", 1, "Frenzy", &MakeStrike<FrenzyStyle, Frenzy>},
        {"Cleave", 0, "Cleave", &MakeAction<Cleave>},
        {"Sweep", 0, "Sweep", &MakeAction<Sweep>},
        {"LeapSlam", 0, "LeapSlam", &MakeAction<LeapSlam>},
        {"BladeFlurry", 0, "BladeFlurry", &MakeAction<BladeFlurry>},
        {"FlickerStrike", 0, "FlickerStrike", &MakeAction<FlickerStrike>},
        {"ShieldCharge", 0, "ShieldCharge", &MakeAction<ShieldCharge>},
        {"LightningStrike", 0, "LightningStrike", &MakeAction<LightningStrike>},
    };
    // Inserting at the end leaves the caller's earlier rows in front and keeps the order written
    // above. The rows are copied, so the local array may go out of scope.
    rows.insert(rows.end(), std::begin(attacks), std::end(attacks));
}

}  // namespace Actions
