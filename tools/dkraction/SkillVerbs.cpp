// The cast and gather verbs.
#include "SkillVerbs.h"

#include "actions/Curse.h"
#include "actions/SkillStats.h"
#include "actions/SpellAction.h"
#include "actions/TargetSearch.h"
#include "support/ToolScene.h"

#include <climits>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>

namespace DkrAction {

// Holds the parsing and scene helpers that the verbs share, and the two verbs that compute cast
// times and gather targets. Stat words of the form id=value go into a map that StatOf reads. Scene
// words are checked once while the scene loads, and SceneFacts later applies them again to
// describe each object to the target search. Cast only does arithmetic on its stats, whereas
// Gather needs the scene's map and objects.
bool ParseStat(const std::string& word, std::map<int32_t, int32_t>& stats)
{
    const size_t equals = word.find('=');
    if (equals == std::string::npos) return false;
    // The word "216=-30" gives id 216 and value -30. An id outside 1 to 1234 rejects the word.
    const auto id = Tools::ParseInteger(word.substr(0, equals), 1, 1234);
    const auto value = Tools::ParseInteger(word.substr(equals + 1), INT32_MIN, INT32_MAX);
    if (!id || !value) return false;
    // A repeated id overwrites the earlier value.
    stats[int32_t(*id)] = int32_t(*value);
    return true;
}

int32_t StatOf(const std::map<int32_t, int32_t>& stats, int32_t id)
{
    // An absent stat reads as 0, the same as one given as 0.
    const auto found = stats.find(id);
    return found == stats.end() ? 0 : found->second;
}

namespace {

// The facts of a scene object from its words; false for a word of no meaning.
bool ApplyWord(const std::string& word, Actions::TargetFacts& facts)
{
    if (word == "actor") facts.hasActor = true;
    else if (word == "chest") facts.hasChest = true;
    else if (word == "opened") facts.chestOpened = true;
    else if (word == "destroys") facts.openingDestroys = true;
    else if (word == "npc") facts.npcFlag = true;
    else if (word.rfind("life=", 0) == 0) {
        // The number starts after the five characters of "life=".
        const auto life = Tools::ParseInteger(word.substr(5), INT32_MIN, INT32_MAX);
        if (!life) return false;
        facts.hasLife = true;
        facts.life = int32_t(*life);
    } else {
        // A successful parse leaves exactly one entry, so begin() is valid. Other stat ids are
        // accepted but change no fact, and a bad word makes the function return false.
        std::map<int32_t, int32_t> stats;
        if (!ParseStat(word, stats)) return false;
        const auto [id, value] = *stats.begin();
        if (id == Actions::SkillStat::IsMine) facts.isMine = value;
        else if (id == Actions::SkillStat::IsTrap) facts.isTrap = value;
        else if (id == Actions::SkillStat::Untargetable) facts.untargetable = value;
    }
    return true;
}

int CastUsage()
{
    return VerbUsage("cast");
}

int GatherUsage()
{
    return VerbUsage("gather");
}

}  // namespace

// The facts filled here are thrown away; the call only rejects a scene with an unknown word. The
// cause goes to standard error, so callers just return 1.
bool ReadWordScene(const std::string& path, Tools::Scene& scene)
{
    try {
        scene = Tools::ReadScene(path, [](const std::string& word) {
            Actions::TargetFacts facts;
            return ApplyWord(word, facts);
        });
    } catch (const std::exception& error) {
        std::cerr << "dkraction: " << path << ": " << error.what() << '\n';
        return false;
    }
    return true;
}

// The occupant has to be a SceneObject, since the cast is unchecked. The result of ApplyWord can
// be ignored because ReadWordScene has already refused words it doesn't know.
bool SceneFacts(Game::PathOccupant& filed, Actions::TargetFacts& facts)
{
    const auto& object = static_cast<Tools::SceneObject&>(filed);
    facts.team = object.OccupantTeam();
    for (const std::string& word : object.words) ApplyWord(word, facts);
    return true;
}

// Returns the first object with the id, still owned by the scene, so the pointer must not outlive
// it. When there is none it reports that itself and returns null.
const Tools::SceneObject* FindSceneObject(const Tools::Scene& scene, const std::string& path, uint64_t id)
{
    for (const auto& object : scene.objects)
        if (object->id == id) return object.get();
    std::cerr << "dkraction: " << path << ": no object " << id << '\n';
    return nullptr;
}

int Cast(const Args& args)
{
    if (args.empty()) return CastUsage();
    const auto ms = Tools::ParseInteger(args[0], 0, UINT32_MAX);
    if (!ms) return CastUsage();
    bool curse = false;
    std::map<int32_t, int32_t> stats;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--curse") curse = true;
        else if (!ParseStat(args[i], stats)) return CastUsage();
    }
    using namespace Actions::SkillStat;
    // A curse takes its own cast speed as well as the general one; other spells use only the
    // general one.
    const float seconds = curse ? Actions::CurseCastSeconds(uint32_t(*ms), StatOf(stats, CurseCastSpeed),
                                                            StatOf(stats, CastSpeed))
                                : Actions::CastSeconds(uint32_t(*ms), StatOf(stats, CastSpeed));
    // Nine significant digits are enough to tell any two float values apart.
    std::printf("cast=%.9g range=%u\n", static_cast<double>(seconds), Actions::SpellRange(StatOf(stats, SpellRange), 120));
    return 0;
}

int Gather(const Args& args)
{
    if (args.size() != 6) return GatherUsage();
    const auto cx = Tools::ParseInteger(args[1], INT32_MIN, INT32_MAX);
    const auto cy = Tools::ParseInteger(args[2], INT32_MIN, INT32_MAX);
    const auto radius = Tools::ParseInteger(args[3], 0, UINT32_MAX);
    const auto team = Tools::ParseInteger(args[4], 0, 255);
    // Stays empty for an unknown word, which then leads to the usage result along with the failed
    // numbers.
    std::optional<Actions::HostileVariant> variant;
    if (args[5] == "curse") variant = Actions::HostileVariant::Curse;
    else if (args[5] == "area") variant = Actions::HostileVariant::AreaHit;
    else if (args[5] == "attack") variant = Actions::HostileVariant::Attack;
    if (!cx || !cy || !radius || !team || !variant) return GatherUsage();
    Tools::Scene scene;
    if (!ReadWordScene(args[0], scene)) return 1;
    size_t handed = 0;
    Actions::GatherTargetsInRadius(
        *scene.map, {int32_t(*cx), int32_t(*cy)}, uint32_t(*radius), uint8_t(*team), *variant,
        SceneFacts,
        [&](Game::PathOccupant& filed) {
            // An area hit stops printing once its capacity has been handed out, and later targets
            // are dropped in the order the search finds them. The other variants have no such
            // limit here.
            if (*variant == Actions::HostileVariant::AreaHit && handed == Actions::AreaHitTargets::Capacity) return;
            ++handed;
            std::cout << static_cast<Tools::SceneObject&>(filed).id << '\n';
        });
    return 0;
}

}  // namespace DkrAction
