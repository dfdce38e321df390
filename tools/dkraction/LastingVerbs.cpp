// The verbs of the lasting actions: the frost wall cast in a scene and run to its last
// block, and the schedule of a strike storm.
#include "SkillVerbs.h"
#include "ToolWorld.h"

#include "actions/SkillStats.h"
#include "actions/attacks/LeapSlam.h"
#include "actions/lasting/FrostWall.h"
#include "actions/monsters/Storms.h"
#include "data/TableWriter.h"
#include "data/Tables.h"
#include "objects/AnimationMetadata.h"
#include "objects/ClientActor.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "stats/SortedStatList.h"
#include "support/ToolScene.h"

#include <climits>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace DkrAction {

namespace {

// Runs two long-lasting skills outside the game and prints where and when they act. The frost wall
// is really cast: a caster is made in a small world, a recording subclass of the wall is cast by
// it, and the actor is ticked until no segment has a block left to make. The storm needs no world,
// since its strikes come from a plan computed out of the seed, centre, radius and stats. Both
// check their arguments first, then load the scene and look up the caster in it.
int FrostWallUsage()
{
    return VerbUsage("frostwall");
}

int StormUsage()
{
    return VerbUsage("storm");
}

// A wall whose segments note each block they place, with its child index.
class ToolWall : public Actions::FrostWall {
public:
    using Placed = std::vector<std::pair<int, Utility::Point>>;

    // The list belongs to the caller and has to outlive the wall and its clones, which share the
    // pointer.
    ToolWall(Game::Actor& actor, Actions::Skill* skill, Placed& placed) : FrostWall(actor, skill), placed_(&placed) {}

    // Returns a ToolWall, so that segments made through Clone also record their blocks and can be
    // recognised by the cast in the frame loop.
    std::unique_ptr<FrostWall> Clone() const override { return std::unique_ptr<FrostWall>(new ToolWall(*this)); }
    void StartSegment(Utility::Point start, float standing, Utility::Point alongCast, Utility::Point next,
                      float delay, int32_t blocksLeft) override
    {
        // The base class goes first, because the object looked at below is the one present after
        // its work.
        FrostWall::StartSegment(start, standing, alongCast, next, delay, blocksLeft);
        if (wallObject == nullptr) return;
        const Utility::Point at = static_cast<Game::Positioned&>(wallObject->GetPositioned()).Position();
        // A block without a place on the map is left out of the list.
        if (at.x != Game::Unplaced) placed_->emplace_back(childIndex, at);
    }

private:
    // Private, so Clone has to use new directly: std::make_unique could not reach this
    // constructor.
    ToolWall(const ToolWall& other) = default;

    Placed* placed_;
};

// Frames of the run, and its cap: a wall that runs off the map keeps making blocks
// there until its count is spent.
constexpr float kWallFrameSeconds = 0.05f;
// At 0.05 seconds a frame this allows 1000 simulated seconds.
constexpr int kWallMaxFrames = 20000;

}  // namespace

int FrostWallVerb(const Args& args)
{
    if (args.size() < 4) return FrostWallUsage();
    const auto owner = Tools::ParseInteger(args[1], 0, UINT32_MAX);
    const auto tx = Tools::ParseInteger(args[2], INT32_MIN, INT32_MAX);
    const auto ty = Tools::ParseInteger(args[3], INT32_MIN, INT32_MAX);
    if (!owner || !tx || !ty) return FrostWallUsage();
    int64_t blockSize = 3;
    std::map<int32_t, int32_t> stats;
    for (size_t i = 4; i < args.size(); ++i) {
        if (args[i] == "--block-size") {
            // A missing value and an unparsable one both end up as an empty optional, and so in
            // the usage result.
            const auto value = i + 1 < args.size() ? Tools::ParseInteger(args[++i], 0, 15) : std::nullopt;
            if (!value) return FrostWallUsage();
            blockSize = *value;
        } else if (!ParseStat(args[i], stats)) {
            return FrostWallUsage();
        }
    }
    Tools::Scene scene;
    if (!ReadWordScene(args[0], scene)) return 1;
    const Tools::SceneObject* caster = FindSceneObject(scene, args[0], *owner);
    if (caster == nullptr) return 1;

    // Object sizes in the type files count one more than the sizes the rules use.
    ScratchFolder folder("frostwall");
    folder.Write("Metadata/ToolCaster.ot", L"version 2\r\nextends \"nothing\"\r\nPositioned { object_size = " +
                                               std::to_wstring(caster->OccupantSize() + 1) + L" }\r\n");
    // The default block size of 3 is written as object_size = 4.
    folder.Write("Metadata/ToolIceBlock.ot", L"version 2\r\nextends \"nothing\"\r\nPositioned { object_size = " +
                                                 std::to_wstring(blockSize + 1) + L" blocking = true }\r\n");
    Game::ObjectTypeRegistry ot;
    Game::TypeRegister reg;
    reg.SetPrimary(L"ot", &ot);
    Resource::ResourceManager resources;
    // The misc objects table whose row 7 is the block.
    Data::TableWriter miscRows(8);
    // The rows before BlockRow are there so that the count reaches it. Column 0 differs from row
    // to row, while column 4 names the same block type in each.
    for (uint32_t number = 1; number <= Actions::FrostWallConstants::BlockRow; ++number) {
        const uint32_t row = miscRows.AddRow();
        miscRows.String(row, 0, L"Tool" + std::to_wstring(number));
        miscRows.String(row, 4, L"Metadata/ToolIceBlock");
    }
    const auto miscTable =
        Data::GetTableFromBytes<Data::MiscObjects_Row>(Resource::GetDefaultResourceManager(), miscRows.Bytes());
    const auto blockType = Game::GetGameObjectType(L"Metadata/ToolIceBlock", Actions::MiscObjectTypeManager(), reg);

    Game::World world;
    world.SetTileMap(scene.map.get());
    // Lives outside the block below, so the positions can still be printed once the wall, the
    // actor and the world's objects are gone.
    ToolWall::Placed placed;
    {
        Game::GameObject& object =
            Game::GameObject::CreateLocal(world, Game::GetGameObjectType(L"Metadata/ToolCaster", resources, reg));
        const Utility::Point at = caster->OccupantPosition();
        static_cast<Game::Positioned&>(object.GetPositioned()).PlaceAt(at, Game::CentredDrawnPosition(at));
        ToolActorType actorType(object.Type());
        Game::ClientActor actor(object, actorType);
        object.SetTeam(caster->OccupantTeam());
        Stats::SortedStatList statList;
        for (const auto& [id, value] : stats) statList.Set(static_cast<Stats::StatId>(id), value);
        auto skill = std::make_shared<Actions::Skill>();
        // The skill keeps a bare pointer to the local list, which is declared earlier and so is
        // destroyed after the skill variable.
        skill->stats = &statList;

        ToolWall wall(actor, skill.get(), placed);
        // Set before the cast, which takes no target argument of its own.
        wall.targetPoint = {int32_t(*tx), int32_t(*ty)};
        wall.OnCast(Game::AnimationEvent{});
        std::cout << "target " << wall.targetPoint.x << ' ' << wall.targetPoint.y << '\n';
        // The cast's segments are found among the actor's background actions. The run goes on
        // while at least one of them still has a spawn pending; actions of other classes are
        // ignored.
        const auto pending = [&] {
            for (const auto& child : actor.BackgroundActions())
                if (const auto* segment = dynamic_cast<const ToolWall*>(child.get()); segment && segment->SpawnPending())
                    return true;
            return false;
        };
        for (int frame = 0; frame < kWallMaxFrames && pending(); ++frame) actor.Tick(kWallFrameSeconds);
        // Called while the skill and the stat list still exist. The actor was declared before them
        // and is destroyed after them, so actions left in it would outlive what they point to.
        actor.ResetActions();
    }
    // The objects go only after the block has ended, because the actor was built on a reference to
    // one of them.
    world.GetObjectManager().Clear();
    for (const auto& [child, at] : placed) std::cout << "block " << child << ' ' << at.x << ' ' << at.y << '\n';
    return 0;
}

int StormVerb(const Args& args)
{
    // Seven words are required: the storm's kind, the scene, the owner, the target's x and y, the
    // sequence and the repeats. Stats start at index 7.
    if (args.size() < 7 || (args[0] != "fire" && args[0] != "rocks")) return StormUsage();
    const Actions::StormShape& shape = args[0] == "fire" ? Actions::FireStormShape : Actions::RockStormShape;
    const auto owner = Tools::ParseInteger(args[2], 0, UINT32_MAX);
    const auto tx = Tools::ParseInteger(args[3], INT32_MIN, INT32_MAX);
    const auto ty = Tools::ParseInteger(args[4], INT32_MIN, INT32_MAX);
    const auto sequence = Tools::ParseInteger(args[5], 0, UINT16_MAX);
    const auto repeats = Tools::ParseInteger(args[6], INT32_MIN, INT32_MAX);
    if (!owner || !tx || !ty || !sequence || !repeats) return StormUsage();
    std::map<int32_t, int32_t> stats;
    for (size_t i = 7; i < args.size(); ++i)
        if (!ParseStat(args[i], stats)) return StormUsage();
    Tools::Scene scene;
    if (!ReadWordScene(args[1], scene)) return 1;
    const Tools::SceneObject* caster = FindSceneObject(scene, args[1], *owner);
    if (caster == nullptr) return 1;

    using namespace Actions::StormConstants;
    // A storm around its owner is centred on the caster and ignores the target point, though the
    // target must still be given and parse.
    const Actions::StormPlan plan{
        Actions::StormSeed(shape, uint16_t(*sequence), caster->id, int32_t(*repeats)),
        shape.aroundOwner ? caster->OccupantPosition() : Utility::Point{int32_t(*tx), int32_t(*ty)},
        Actions::StormRadius(shape, StatOf(stats, Actions::SkillStat::AreaOfEffect)), StatOf(stats, LengthStat),
        StatOf(stats, SpacingStat)};
    for (const Actions::StormStrike& strike : Actions::ScheduleStorm(shape, plan, scene.map.get())) {
        // Times are printed with three decimals, so 0.25 comes out as 0.250.
        char time[32];
        std::snprintf(time, sizeof time, "%.3f", static_cast<double>(strike.time));
        std::cout << time << ' ' << strike.point.x << ' ' << strike.point.y << '\n';
    }
    return 0;
}

}  // namespace DkrAction
