// The weapon-attack verbs: where a strike's line search ends, the order a cleave's
// swing hits in, and where a flicker strike appears.
#include "SkillVerbs.h"

#include "actions/SkillStats.h"
#include "actions/attacks/Cleave.h"
#include "actions/attacks/FlickerStrike.h"
#include "app/MathHelpers.h"
#include "support/ToolScene.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace DkrAction {

int Towards(const Args& args)
{
    if (args.size() == 5) {
        // Holds the start in 0 and 1, the aim in 2 and 3 and the length in 4. A word that does not
        // parse leaves its slot 0 and clears ok, so the values are not used.
        int32_t v[5] = {};
        bool ok = true;
        for (size_t i = 0; i < 5; ++i) {
            const auto value = Tools::ParseInteger(args[i], INT32_MIN, INT32_MAX);
            ok = ok && value.has_value();
            if (value) v[i] = static_cast<int32_t>(*value);
        }
        // The two points must differ: there is no direction between equal ones.
        if (ok && (v[0] != v[2] || v[1] != v[3])) {
            const Utility::Point p = Utility::PointTowardsByManhattanLength({v[0], v[1]}, {v[2], v[3]}, v[4]);
            std::cout << p.x << ' ' << p.y << '\n';
            return 0;
        }
    }
    return VerbUsage("towards");
}

namespace {

int CleaveUsage()
{
    return VerbUsage("cleave");
}

int FlickerUsage()
{
    return VerbUsage("flicker");
}

// A frame length in seconds: a number from 0.0001 to 10.
std::optional<float> FrameSeconds(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The end test refuses trailing text such as "0.5s". The range test is written as a negation
    // so that NaN, which fails both comparisons, is refused too.
    if (text.empty() || end != text.c_str() + text.size() || !(value >= 0.0001 && value <= 10.0)) return std::nullopt;
    return static_cast<float>(value);
}

// A swing that never passes its keys (a duration factor of no sense) stops here.
constexpr int MaxFrames = 1000000;

}  // namespace

int Cleave(const Args& args)
{
    if (args.size() < 4) return CleaveUsage();
    const auto owner = Tools::ParseInteger(args[1], 0, UINT32_MAX);
    const auto tx = Tools::ParseInteger(args[2], INT32_MIN, INT32_MAX);
    const auto ty = Tools::ParseInteger(args[3], INT32_MIN, INT32_MAX);
    if (!owner || !tx || !ty) return CleaveUsage();
    float frame = 0.0166667f;
    std::map<int32_t, int32_t> stats;
    for (size_t i = 4; i < args.size(); ++i) {
        if (args[i] == "--frame") {
            const auto value = i + 1 < args.size() ? FrameSeconds(args[++i]) : std::nullopt;
            if (!value) return CleaveUsage();
            frame = *value;
        } else if (!ParseStat(args[i], stats)) {
            return CleaveUsage();
        }
    }
    Tools::Scene scene;
    // The scene is read after all words have been checked, so bad usage exits with 2 before a bad
    // scene can exit with 1.
    if (!ReadWordScene(args[0], scene)) return 1;
    const Tools::SceneObject* striker = FindSceneObject(scene, args[0], *owner);
    if (striker == nullptr) return 1;

    using namespace Actions::SkillStat;
    const Utility::Point centre = striker->OccupantPosition();
    const Utility::Point aim{int32_t(*tx), int32_t(*ty)};
    const Utility::PointF across = Actions::CleaveAcross(centre, aim);
    // The swing's list as the action keeps it: its first 20 objects, sorted by key.
    std::vector<std::pair<uint32_t, float>> hits;
    // The first callback accepts objects in front of the striker whose facts SceneFacts can give,
    // and asks for those facts just when the front test has passed. The second stores the id and
    // the key that the sort below goes by.
    Actions::GatherTargetsInRadius(
        *scene.map, centre, Actions::SwingRadius(StatOf(stats, AreaOfEffect)), striker->OccupantTeam(),
        Actions::HostileVariant::AreaHit,
        [&](Game::PathOccupant& filed, Actions::TargetFacts& facts) {
            return Actions::InCleaveFront(centre, aim, filed.OccupantPosition()) && SceneFacts(filed, facts);
        },
        [&](Game::PathOccupant& filed) {
            // Objects past the twentieth are dropped in search order, before the sort, so a
            // dropped object may have an earlier key than a kept one.
            if (hits.size() < 20)
                hits.emplace_back(static_cast<Tools::SceneObject&>(filed).id,
                                  Actions::CleaveKey(centre, filed.OccupantPosition(), across));
        });
    // Stable, so objects with equal keys keep the order in which the search found them.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto& a, const auto& b) { return Actions::SwingKeyBefore(a.second, b.second); });
    const float factor = Actions::CleaveDurationFactor(StatOf(stats, DualWielding) != 0, StatOf(stats, AttackSpeedMain),
                                                       StatOf(stats, AttackSpeedOff));
    // Index of the first target not yet hit. The frame loop and the closing loop share it, so each
    // target is printed once.
    size_t next = 0;
    float seconds = 0.0f;
    // No phase is greater than a NaN key, so when one is next the loop stops at once instead of
    // running through MaxFrames; that target and those after it go to the end lines.
    for (int n = 1; n <= MaxFrames && next < hits.size() && !std::isnan(hits[next].second); ++n) {
        seconds += frame;
        const float phase = Actions::CleavePhase(seconds, factor);
        // One frame can pass several keys, and those targets share its number. The test is strict:
        // a key equal to the phase waits for a later frame. With the default step, frame 3 stands
        // at about 0.05 seconds.
        for (; next < hits.size() && phase > hits[next].second; ++next) std::cout << hits[next].first << ' ' << n << '\n';
    }
    for (; next < hits.size(); ++next) std::cout << hits[next].first << " end\n";
    return 0;
}

int Flicker(const Args& args)
{
    if (args.size() < 4) return FlickerUsage();
    const auto owner = Tools::ParseInteger(args[1], 0, UINT32_MAX);
    const auto sequence = Tools::ParseInteger(args[2], 0, UINT16_MAX);
    const auto repeats = Tools::ParseInteger(args[3], INT32_MIN, INT32_MAX);
    if (!owner || !sequence || !repeats) return FlickerUsage();
    std::optional<int64_t> chosen;
    std::map<int32_t, int32_t> stats;
    for (size_t i = 4; i < args.size(); ++i) {
        if (args[i] == "--target") {
            chosen = i + 1 < args.size() ? Tools::ParseInteger(args[++i], 0, UINT32_MAX) : std::nullopt;
            if (!chosen) return FlickerUsage();
        } else if (!ParseStat(args[i], stats)) {
            return FlickerUsage();
        }
    }
    Tools::Scene scene;
    if (!ReadWordScene(args[0], scene)) return 1;
    const Tools::SceneObject* striker = FindSceneObject(scene, args[0], *owner);
    if (striker == nullptr) return 1;

    const Tools::SceneObject* target = nullptr;
    if (chosen) {
        target = FindSceneObject(scene, args[0], uint64_t(*chosen));
        if (target == nullptr) return 1;
    } else {
        std::vector<uint32_t> ids;
        Actions::GatherTargetsInRadius(*scene.map, striker->OccupantPosition(), Actions::FlickerStrike::CandidateRadius,
                                       striker->OccupantTeam(), Actions::HostileVariant::Attack, SceneFacts,
                                       [&](Game::PathOccupant& filed) {
                                           // The cap applies in search order, and the kept ids are
                                           // sorted afterwards, so the pick goes by id and not by
                                           // the order of the search.
                                           if (ids.size() < Actions::FlickerStrike::MaxCandidates)
                                               ids.push_back(static_cast<Tools::SceneObject&>(filed).id);
                                       });
        if (!ids.empty()) {
            std::sort(ids.begin(), ids.end());
            const uint32_t index =
                Actions::FlickerPickIndex(uint16_t(*sequence), int32_t(*repeats), static_cast<uint32_t>(ids.size()));
            // The callback kept just ids, so the scene is searched again for the picked one's
            // object.
            for (const auto& object : scene.objects)
                if (object->id == ids[index]) target = object.get();
        }
    }
    // Reached without --target alone, since an unknown chosen id has already returned 1. Finding
    // nobody is an answer and exits 0.
    if (target == nullptr) {
        std::cout << "target=none\n";
        return 0;
    }
    Actions::FlickerSpotQuery query;
    query.owner = striker->OccupantPosition();
    query.ownerSize = striker->OccupantSize();
    query.self = striker;
    query.target = target->OccupantPosition();
    query.targetSize = target->OccupantSize();
    query.minimum = static_cast<uint32_t>(StatOf(stats, Actions::SkillStat::MinimumReach));
    query.maximum = 40;
    query.aim = target->OccupantPosition();
    // Added as unsigned, so negative repeats wrap to the expected sum: sequence 5 with -1 repeats
    // gives 4.
    query.order = static_cast<uint32_t>(*sequence) + static_cast<uint32_t>(*repeats);
    const Utility::Point spot = Actions::FindFlickerSpot(*scene.map, query);
    std::cout << "target=" << target->id << " spot=" << spot.x << ' ' << spot.y << '\n';
    return 0;
}

}  // namespace DkrAction
