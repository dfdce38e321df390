// The fire verb: where a projectile attack's volley starts and where each projectile
// of it flies, by the projectile actions' own firing arithmetic on flat ground.
#include "SkillVerbs.h"

#include "actions/projectiles/ProjectileAction.h"
#include "actions/projectiles/ProjectileGeometry.h"
#include "support/ToolScene.h"

#include <climits>
#include <iostream>
#include <map>

namespace DkrAction {

namespace {

// Reads a scene, an owner and a target, then prints the aimed target, the start point and one
// destination for each projectile of the volley. The options feed a direction seed, the seed and
// the shooter's position give the firing geometry, and that geometry feeds first the volley plan
// and then one flight plan per projectile. Bad arguments end in the usage result before the scene
// is read, while an unreadable scene or an unknown owner returns 1.
int FireUsage()
{
    return VerbUsage("fire");
}

}  // namespace

int Fire(const Args& args)
{
    if (args.size() < 4) return FireUsage();
    const auto owner = Tools::ParseInteger(args[1], 0, UINT32_MAX);
    const auto tx = Tools::ParseInteger(args[2], INT32_MIN, INT32_MAX);
    const auto ty = Tools::ParseInteger(args[3], INT32_MIN, INT32_MAX);
    if (!owner || !tx || !ty) return FireUsage();
    int64_t travel = 1, sequence = 0, child = 0, chain = 0, repeats = 0;
    bool ownHitSets = false, bow = false;
    std::map<int32_t, int32_t> stats;
    // Each option names the variable it fills and the bounds its value is parsed with. The bounds
    // for --child and --seq keep the later casts to uint8_t and uint16_t from losing bits.
    const std::map<std::string, std::pair<int64_t*, std::pair<int64_t, int64_t>>> valued = {
        {"--travel", {&travel, {0, 1}}},
        {"--seq", {&sequence, {0, UINT16_MAX}}},
        {"--child", {&child, {0, UINT8_MAX}}},
        {"--chain", {&chain, {INT32_MIN, INT32_MAX}}},
        {"--repeats", {&repeats, {INT32_MIN, INT32_MAX}}},
    };
    for (size_t i = 4; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--own-hit-sets") {
            ownHitSets = true;
        } else if (arg == "--bow") {
            bow = true;
        } else if (const auto found = valued.find(arg); found != valued.end()) {
            if (i + 1 == args.size()) return FireUsage();
            const auto [low, high] = found->second.second;
            // The increment consumes the value, so the loop goes on with the word after it.
            const auto value = Tools::ParseInteger(args[++i], low, high);
            if (!value) return FireUsage();
            *found->second.first = *value;
        } else if (!ParseStat(arg, stats)) {
            return FireUsage();
        }
    }
    Tools::Scene scene;
    try {
        // Every object word is accepted, because only ids and positions matter to this verb.
        scene = Tools::ReadScene(args[0], [](const std::string&) { return true; });
    } catch (const std::exception& error) {
        std::cerr << "dkraction: " << args[0] << ": " << error.what() << '\n';
        return 1;
    }
    const Tools::SceneObject* shooter = nullptr;
    for (const auto& object : scene.objects)
        if (object->id == *owner) shooter = object.get();
    if (shooter == nullptr) {
        std::cerr << "dkraction: " << args[0] << ": no object " << *owner << '\n';
        return 1;
    }
    using namespace Actions::Projectiles;
    const uint32_t seed = DirectionSeed(uint8_t(child), uint16_t(sequence), int32_t(chain), int32_t(repeats), shooter->id);
    const FireGeometry g = AimAndStart({int32_t(*tx), int32_t(*ty)}, ToDrawn(shooter->OccupantPosition()), seed);
    std::cout << "target " << g.target.x << ' ' << g.target.y << '\n';
    const Utility::Point start = ToWorld(g.start);
    // A start off the map is a result, not an error: "none" follows the target line and the verb
    // returns 0.
    if (!scene.map->Contains(start.x, start.y)) {
        std::cout << "none\n";
        return 0;
    }
    std::cout << "start " << start.x << ' ' << start.y << '\n';
    const int32_t extra =
        StatOf(stats, bow ? Actions::ProjectileStat::BowAdditionalProjectiles : Actions::ProjectileStat::AdditionalProjectiles);
    // The volley is one projectile plus the extra ones, so a stat of 2 asks for 3 and an absent
    // stat for 1. The sum is unsigned because adding 1 to INT32_MAX as a signed value would be
    // undefined.
    const VolleyPlan plan = PlanVolley(uint8_t(child), int32_t(uint32_t(extra) + 1u), ownHitSets, g.start, g.aim);
    if (plan.hitSetOwner) std::cout << "hitset " << int(*plan.hitSetOwner) << '\n';
    for (const auto& [index, aim] : plan.projectiles) {
        const Flight flight = PlanFlight(0.0f, g.start, 0.0f, 0.0f, aim, travel != 0);
        std::cout << "projectile " << int(index) << ' ' << flight.destination.x << ' ' << flight.destination.y << '\n';
    }
    return 0;
}

}  // namespace DkrAction
