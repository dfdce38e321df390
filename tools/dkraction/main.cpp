// dkraction: asks the game's action rules about registrations, costs and hands.
//
//   dkraction list
//       One line per registration in start-up order: NAME<TAB>KIND<TAB>CLASS<TAB>ID<TAB>TYPE,
//       ID the name's 16-bit id and TYPE the one its actions carry, 4 lowercase hex
//       digits each.
//   dkraction make NAME SIDE
//       Makes the action of NAME for side SIDE (0, or 1 for a bow or wand) through the
//       factory registry for a fresh actor and a skill naming NAME: "class=C type=T
//       animation_kind=A collision_flags=F main_hand=M side_flag=S firing=R
//       base_radius=B", "-" for a value the class does not have. No registration: exit 1.
//   dkraction cost BASE [--types T,...] --life N --mana N --max-life N --max-mana N
//                  [--owner STAT=VALUE]... [STAT=VALUE]...
//       Checks and pays the cost of a skill of base cost BASE and the active skill types
//       T for a user whose costs are checked; STAT=VALUE are the action's stats, --owner
//       the owner's own. Prints "cost=C pool=life|mana payable=0|1 left=L", L the pool
//       after the payment.
//   dkraction hands SEQ STRIKES MAIN OFF [--types T,...] [--weapons K,...]
//       The hand of strikes 0 to STRIKES-1 of an attack with sequence id SEQ and the
//       weapon kinds MAIN and OFF: "main" or "off" each, space-separated.
//   dkraction cast MS [--curse] [STAT=VALUE]...
//       A spell's cast time in seconds for a granted-effect cast time of MS
//       milliseconds and its range from the base range 120, with the action's stats
//       (299 cast speed, 864 curse cast speed with --curse, 677 spell range):
//       "cast=SECONDS range=N".
//   dkraction gather SCENE CX CY RADIUS TEAM curse|area|attack
//       The objects a skill of the team affects around (CX, CY), one id per line in
//       search order (an area hit takes the first 20). SCENE is dkrpath's MAP whose
//       object lines may add the words actor, life=N, chest, opened, destroys (opening
//       destroys the chest), npc (its status flag set) and STAT=VALUE (a Stats
//       component).
//   dkraction id NAME...
//       "NAME NAMEID EVENTID" per name: its 16-bit action name id and animation event
//       id, 4 lowercase hex digits each.
//   dkraction psg [--pack PACK] [PATH]
//       Loads the passive skill graph (the game's by default) over Data/PassiveSkills.dat
//       and prints "orbits=[...]", "groups=N", "links=N", then per node in index order
//       "node INDEX ID GROUP ORBIT ORBIT_INDEX NEIGHBOURS": the root's id 0, GROUP the
//       group's place in the file or -1, NEIGHBOURS the neighbours' ids joined by ","
//       ("-" for none).
//   dkraction fire SCENE OWNER TX TY [--travel 0|1] [--seq N] [--child N] [--chain N]
//                  [--repeats N] [--own-hit-sets] [--bow] [STAT=VALUE]...
//       The object OWNER of SCENE (flat ground) fires a projectile attack at (TX, TY):
//       "target X Y" (the target point after the zero-aim rule), then "none" when the
//       start lies outside the map, else "start X Y", "hitset N" when the volley
//       shares a hit set (its owner's child index) and "projectile CHILD X Y" (its
//       destination) per projectile. --travel is the projectile row's travel flag
//       (default 1), the other options the action's numbers (default 0).
//   dkraction cleave SCENE OWNER TX TY [--frame S] [STAT=VALUE]...
//       The object OWNER of SCENE (gather's words) cleaves towards (TX, TY): the swing
//       collects at its "begin" event and advances in frames of S seconds (default
//       0.0166667, 0.0001 to 10) until every target with a direction is passed: one
//       line "ID FRAME" per target in the order hit (frames from 1), then "ID end" for
//       the targets the "end" event applies. STAT=VALUE: 216 area, 247 dual wielding,
//       297 and 298 attack speeds. A swing that passes nothing in 1000000 frames
//       leaves the rest to "end".
//   dkraction flicker SCENE OWNER SEQ REPEATS [--target ID] [STAT=VALUE]...
//       The pick of a flicker strike with sequence id SEQ and REPEATS repeats left
//       (or the object ID), and the spot beside it where the owner appears:
//       "target=ID spot=X Y", or "target=none". STAT=VALUE: 331 minimum distance.
//   dkraction frostwall SCENE OWNER TX TY [--block-size S] [STAT=VALUE]...
//       The object OWNER of SCENE (gather's words) casts FrostWall at (TX, TY), its blocks
//       of size S (default 3), and its segments run to the end: "target X Y" (the point
//       after the cast's adjustments), then "block CHILD X Y" per block placed, in the
//       order placed, CHILD the segment's child index. STAT=VALUE: 367 standing time,
//       517 delay between blocks (milliseconds), 518 wall length.
//   dkraction storm fire|rocks SCENE OWNER TX TY SEQ REPEATS [STAT=VALUE]...
//       The schedule of the storm's child for the object OWNER of SCENE casting at
//       (TX, TY) with sequence id SEQ and REPEATS repeats left: one "TIME X Y" per strike
//       (TIME in seconds, three decimals). STAT=VALUE: 216 area, 367 length and 625
//       spacing (milliseconds).
//   dkraction which NAME KIND
//       For an actor whose main-hand weapon is of item kind KIND, after start-up's
//       registrations (shared, then the presentation classes): "NAME side S id 0xHHHH
//       class CLASS", S the weapon side, HHHH the type the made action carries and CLASS
//       its presentation class ("shared" for a shared class, "none" without a factory).
//   dkraction names
//       "names N": the number of action names start-up registers.
//   dkraction curse NAME --stat216 S --target X,Y
//       Casts the curse in an open area: "row W radius R scale F render X Y" of its effect
//       object (six decimals).
//   dkraction laser --caster X,Y --target X,Y
//       Where the boss's laser ends on an open area of 128 x 128 tiles: "end X Y".
//   dkraction visuals NAME [--stat216 S] [--stat356 V] [--target X,Y]
//       Casts NAME from (1472, 1472) of an open area (aimed there unless --target) and
//       prints per effect object made, oldest first, "effect ROW world X Y render X Y
//       scale S factors A B facing F" (six decimals).
//   dkraction rain --target X,Y [--stat216 A] [--stat356 B] [--seed S] [--pack PACK]
//       An armed rain of arrows (area increase A, look B) lands at (X, Y) on an open area
//       of the sample content (PACK, else the default sample content), the
//       generator's state set to S before the landing: "arrows N radius R", then per
//       arrow "arrow I row W world X Y rotation ROT offset T" (T the drawn start offset
//       of its fall, ROT and T with six decimals). The area is as large as the rain needs
//       (8 x 8 tiles at least, 128 x 128 at most); a rain that reaches past world 0 to
//       2943 prints "error: the rain at X,Y (radius R) reaches past the open area, world
//       0 to 2943 each way" and exits 1.
//   Exit 0 ok, 1 failure, 2 bad usage.
#include "SkillVerbs.h"
#include "actions/ActionRegistration.h"
#include "objects/SkillCosts.h"
#include "actions/WieldedWeapons.h"
#include "stats/SortedStatList.h"
#include "support/ToolPack.h"
#include "support/ToolUsage.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Args = std::vector<std::string>;

const Tools::ToolUsage kUsage("dkraction", {
    {"list", "every action registration: name, kind, class, ids"},
    {"make NAME SIDE", "the action the factory makes for NAME on side SIDE"},
    {"cost BASE [--types T,...] --life N --mana N --max-life N --max-mana N [--owner STAT=VALUE]... [STAT=VALUE]...",
     "a skill's cost checked and paid"},
    {"hands SEQ STRIKES MAIN OFF [--types T,...] [--weapons K,...]", "the hand of each strike of an attack"},
    {"cast MS [--curse] [STAT=VALUE]...", "a spell's cast time and range"},
    {"gather SCENE CX CY RADIUS TEAM curse|area|attack", "the objects a skill affects around a point"},
    {"id NAME...", "action name ids and animation event ids"},
    {"psg [--pack PACK] [PATH]", "the passive skill graph's orbits, groups and nodes"},
    {"fire SCENE OWNER TX TY [--travel 0|1] [--seq N] [--child N] [--chain N] [--repeats N] [--own-hit-sets] [--bow] "
     "[STAT=VALUE]...",
     "a projectile attack's start and destinations"},
    {"towards SX SY AX AY LENGTH", "the point a Manhattan length LENGTH from (SX, SY) towards (AX, AY), another point"},
    {"cleave SCENE OWNER TX TY [--frame S] [STAT=VALUE]...", "the targets a cleave hits, frame by frame"},
    {"flicker SCENE OWNER SEQ REPEATS [--target ID] [STAT=VALUE]...", "a flicker strike's target and spot"},
    {"frostwall SCENE OWNER TX TY [--block-size S] [STAT=VALUE]...", "the blocks a frost wall places"},
    {"storm fire|rocks SCENE OWNER TX TY SEQ REPEATS [STAT=VALUE]...", "a storm's strikes over time"},
    {"which NAME KIND", "the action made for a main-hand weapon of item kind KIND"},
    {"names", "the number of action names start-up registers"},
    {"curse NAME --stat216 S --target X,Y", "a curse's effect object"},
    {"laser --caster X,Y --target X,Y", "where the boss's laser ends"},
    {"visuals NAME [--stat216 S] [--stat356 V] [--target X,Y]", "the effect objects a cast makes"},
    {"rain --target X,Y [--stat216 A] [--stat356 B] [--seed S] [--pack PACK]", "where a rain of arrows lands"},
});

int Usage()
{
    return kUsage.Bad();
}

std::optional<int64_t> Integer(std::string_view text, int64_t low, int64_t high)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

// A comma-separated list of unsigned numbers.
bool NumberList(std::string_view text, std::vector<uint32_t>& out)
{
    while (true) {
        const size_t comma = text.find(',');
        const auto value = Integer(text.substr(0, comma), 0, UINT32_MAX);
        if (!value) return false;
        out.push_back(static_cast<uint32_t>(*value));
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

// STAT=VALUE into the list.
bool StatAssignment(std::string_view text, Stats::SortedStatList& stats)
{
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) return false;
    const auto id = Integer(text.substr(0, equals), 1, UINT16_MAX);
    const auto value = Integer(text.substr(equals + 1), INT32_MIN, INT32_MAX);
    if (!id || !value) return false;
    stats.Set(static_cast<Stats::StatId>(*id), static_cast<int32_t>(*value));
    return true;
}

int List(const Args& args)
{
    if (!args.empty()) return Usage();
    for (const Actions::ActionRegistration& row : Actions::ActionRegistrations()) {
        char ids[16];
        std::snprintf(ids, sizeof ids, "%04x\t%04x", Actions::NameId16(row.name),
                      Actions::NameId16(Actions::CarriedTypeName(row.name)));
        std::cout << row.name << '\t' << row.kind << '\t' << row.className << '\t' << ids << '\n';
    }
    return 0;
}

// Pools held in the tool, checked as a player's are.
class Pools : public Game::CostPools {
public:
    bool ChecksCosts() const override { return true; }
    int32_t Current(bool life) const override { return life ? this->life : mana; }
    void Add(bool life, int32_t amount) override { (life ? this->life : mana) += amount; }
    bool OwnerCostsLife() const override { return owner.GetStat(Game::CostStat::CostsLife) != 0; }

    int32_t life = 0, mana = 0;
    Stats::SortedStatList owner;
};

int Cost(const Args& args)
{
    if (args.empty()) return Usage();
    const auto base = Integer(args[0], INT32_MIN, INT32_MAX);
    if (!base) return Usage();
    Actions::Skill skill;
    skill.hasRow = true;
    skill.manaCost = static_cast<int32_t>(*base);
    Pools pools;
    Stats::SortedStatList actionStats;
    Game::CostContext context;
    std::optional<int64_t> life, mana, maxLife, maxMana;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool valued = arg.starts_with("--");
        if (valued && i + 1 == args.size()) return Usage();
        if (arg == "--types") {
            if (!NumberList(args[++i], skill.activeSkillTypes)) return Usage();
        } else if (arg == "--owner") {
            if (!StatAssignment(args[++i], pools.owner)) return Usage();
        } else if (arg == "--life" || arg == "--mana" || arg == "--max-life" || arg == "--max-mana") {
            const auto value = Integer(args[++i], INT32_MIN, INT32_MAX);
            if (!value) return Usage();
            (arg == "--life" ? life : arg == "--mana" ? mana : arg == "--max-life" ? maxLife : maxMana) = value;
        } else if (valued || !StatAssignment(arg, actionStats)) {
            return Usage();
        }
    }
    if (!life || !mana || !maxLife || !maxMana) return Usage();
    pools.life = static_cast<int32_t>(*life);
    pools.mana = static_cast<int32_t>(*mana);
    context.actionStats = &actionStats;
    context.ownerStats = &pools.owner;
    context.maximumLife = static_cast<int32_t>(*maxLife);
    context.maximumMana = static_cast<int32_t>(*maxMana);

    const int32_t cost = Game::ComputeSkillCost(skill, context);
    const bool fromLife = actionStats.GetStat(Game::CostStat::CostsLife) != 0;
    const bool lifePool = fromLife || pools.OwnerCostsLife();
    const bool payable = Game::CanPayCost(pools, cost, fromLife);
    Game::PayCost(pools, cost, fromLife);
    std::cout << "cost=" << cost << " pool=" << (lifePool ? "life" : "mana") << " payable=" << int(payable)
              << " left=" << pools.Current(lifePool) << '\n';
    return 0;
}

int Hands(const Args& args)
{
    if (args.size() < 4) return Usage();
    const auto sequence = Integer(args[0], 0, UINT16_MAX);
    const auto strikes = Integer(args[1], 0, 256);
    const auto main = Integer(args[2], 0, UINT32_MAX);
    const auto off = Integer(args[3], 0, UINT32_MAX);
    if (!sequence || !strikes || !main || !off) return Usage();
    Actions::Skill skill;
    for (size_t i = 4; i < args.size(); i += 2) {
        if (i + 1 == args.size()) return Usage();
        if (args[i] == "--types") {
            if (!NumberList(args[i + 1], skill.activeSkillTypes)) return Usage();
        } else if (args[i] == "--weapons") {
            if (!NumberList(args[i + 1], skill.weaponRestrictions)) return Usage();
        } else {
            return Usage();
        }
    }
    const std::pair<uint32_t, uint32_t> kinds{static_cast<uint32_t>(*main), static_cast<uint32_t>(*off)};
    for (int64_t strike = 0; strike < *strikes; ++strike) {
        if (strike != 0) std::cout << ' ';
        const bool mainHand = Actions::ChooseStrikeHand(&skill, kinds, static_cast<uint16_t>(*sequence),
                                                        static_cast<uint8_t>(strike));
        std::cout << (mainHand ? "main" : "off");
    }
    std::cout << '\n';
    return 0;
}

struct Verb {
    std::string_view name;
    int (*run)(const Args& args);
};

// The verbs, one row each.
constexpr Verb kVerbs[] = {
    {"list", List},
    {"make", DkrAction::Make},
    {"cost", Cost},
    {"hands", Hands},
    {"cast", DkrAction::Cast},
    {"gather", DkrAction::Gather},
    {"id", DkrAction::Id},
    {"psg", DkrAction::Psg},
    {"fire", DkrAction::Fire},
    {"towards", DkrAction::Towards},
    {"cleave", DkrAction::Cleave},
    {"flicker", DkrAction::Flicker},
    {"frostwall", DkrAction::FrostWallVerb},
    {"storm", DkrAction::StormVerb},
    {"which", DkrAction::Which},
    {"names", DkrAction::Names},
    {"curse", DkrAction::CurseVerb},
    {"laser", DkrAction::LaserVerb},
    {"visuals", DkrAction::VisualsVerb},
    {"rain", DkrAction::Rain},
};

}  // namespace

int DkrAction::VerbUsage(std::string_view verb)
{
    return kUsage.Bad(verb);
}

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    // The sample content wherever the tool runs from: the working folder's own, else the
    // build's pack.
    const Tools::ProcessPackScope content(L"");
    if (argc < 2) return Usage();
    const std::string_view verb = argv[1];
    for (const Verb& row : kVerbs)
        if (row.name == verb) {
            try {
                return row.run(Args(argv + 2, argv + argc));
            } catch (const std::exception& error) {
                std::cerr << "dkraction: " << error.what() << '\n';
                return 1;
            }
        }
    return Usage();
}
