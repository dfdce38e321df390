// The rain verb: an armed rain of arrows lands on an open area of the sample content, its
// falling arrows real effect objects of the client's own object types.
#include "SkillVerbs.h"
#include "ToolWorld.h"

#include "animation/AnimatedRegistration.h"
#include "animation/GraphicsResources.h"
#include "app/Random.h"
#include "objects/AnimatedObjectType.h"
#include "objects/AnimationController.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/registries/ClientComponentFactories.h"
#include "platform/Text.h"
#include "scripting/ClientObjectTypes.h"
#include "skillvisuals/RainOfArrowsVisuals.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "stats/SortedStatList.h"
#include "support/ToolPack.h"
#include "support/ToolScene.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace DkrAction {

namespace {

int RainUsage()
{
    return VerbUsage("rain");
}

struct RainOptions {
    int32_t area = 0;
    int32_t look = 0;
    std::optional<Utility::Point> target;
    uint32_t seed = 0;
    std::string pack;
};

std::optional<RainOptions> ParseRain(const Args& args)
{
    RainOptions options;
    for (size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return std::nullopt;
        const std::string& key = args[i];
        const std::string& value = args[i + 1];
        if (key == "--stat216" || key == "--stat356") {
            const auto stat = Tools::ParseInteger(value, INT32_MIN, INT32_MAX);
            if (!stat) return std::nullopt;
            (key == "--stat216" ? options.area : options.look) = static_cast<int32_t>(*stat);
        } else if (key == "--target") {
            options.target = ParsePoint(value);
            if (!options.target) return std::nullopt;
        } else if (key == "--seed") {
            const auto seed = Tools::ParseInteger(value, 0, UINT32_MAX);
            if (!seed) return std::nullopt;
            options.seed = static_cast<uint32_t>(*seed);
        } else if (key == "--pack") {
            options.pack = value;
        } else {
            return std::nullopt;
        }
    }
    if (!options.target) return std::nullopt;
    return options;
}

// The open area grows with the target up to this many tiles a side (every world unit of
// it a place an arrow can stand on).
constexpr int32_t MostAreaTiles = 128;

// The tiles a side of the smallest open area (at least 8) that holds every point the rain
// at `target` can reach: the spread's arrows land less than its radius from the target in
// each direction. Nothing when no open area the tool makes holds them.
std::optional<int32_t> AreaTilesFor(Utility::Point target, int32_t radius)
{
    const int64_t reach = radius < 0 ? -int64_t{radius} : int64_t{radius};
    const int64_t low = std::min<int64_t>(target.x, target.y) - reach;
    const int64_t high = std::max<int64_t>(target.x, target.y) + reach;
    if (low < 0 || high >= int64_t{MostAreaTiles} * Terrain::TileUnits) return std::nullopt;
    return std::max<int32_t>(8, static_cast<int32_t>(high / Terrain::TileUnits + 1));
}

// An open area of the sample content with the client's object types: effect objects
// made there are what the game makes.
class RainArea {
public:
    RainArea(const std::string& pack, int32_t tiles) : pack_(Platform::WideFromUtf8(pack)), map_(tiles, tiles)
    {
        Resource::GetGraphicsResourceManager().OnDeviceCreated(device_);
        world_.SetTileMap(&map_);
        effectType_ = Game::GetGameObjectType(L"Metadata/Effects/Effect", Resource::GetDefaultResourceManager(), reg_);
        Game::GameObject& caster = Game::GameObject::CreateLocal(world_, effectType_);
        casterId_ = caster.Id();
        actorType_ = std::make_unique<ToolActorType>(caster.Type());
        actor_ = std::make_unique<Game::ClientActor>(caster, *actorType_);
    }
    ~RainArea()
    {
        actor_.reset();
        actorType_.reset();
        world_.GetObjectManager().Clear();
        effectType_.Release();
        Resource::GetGraphicsResourceManager().OnDeviceDestroyed();
    }
    RainArea(const RainArea&) = delete;
    RainArea& operator=(const RainArea&) = delete;

    Game::ClientActor& Actor() { return *actor_; }
    // Every object but the caster, in the order made.
    std::vector<Game::GameObject*> Arrows()
    {
        std::vector<Game::GameObject*> arrows;
        const auto visit = [&](Game::GameObject& object) {
            if (object.Id() != casterId_) arrows.push_back(&object);
        };
        world_.GetObjectManager().ForEachAwake(visit);
        world_.GetObjectManager().ForEachAsleep(visit);
        std::sort(arrows.begin(), arrows.end(), [](const auto* a, const auto* b) { return a->Id() < b->Id(); });
        return arrows;
    }

private:
    Tools::ProcessPackScope pack_;
    Game::AnimatedObjectTypeRegistration animated_;
    std::unique_ptr<Animation::ClientAnimatedObjectTypeRegistration> clientAnimated_ =
        Animation::RegisterClientAnimatedObjectTypes();
    Platform::Device device_;
    Game::TypeRegister reg_;
    Game::ObjectTypeRegistration ot_{reg_};
    Game::ClientComponentFactories clientFactories_{ot_.Registry()};
    Game::ClientObjectTypeRegistration otc_{reg_};
    Terrain::TileMap map_;
    Game::World world_;
    Game::GameObjectTypeHandle effectType_;
    uint32_t casterId_ = 0;
    std::unique_ptr<ToolActorType> actorType_;
    std::unique_ptr<Game::ClientActor> actor_;
};

}  // namespace

int Rain(const Args& args)
{
    const std::optional<RainOptions> options = ParseRain(args);
    if (!options) return RainUsage();
    try {
        const Skills::RainSpread spread = Skills::RainSpreadFor(options->area);
        const std::optional<int32_t> tiles = AreaTilesFor(*options->target, spread.radius);
        if (!tiles) {
            std::cout << "error: the rain at " << options->target->x << ',' << options->target->y << " (radius "
                      << spread.radius << ") reaches past the open area, world 0 to "
                      << MostAreaTiles * Terrain::TileUnits - 1 << " each way\n";
            return 1;
        }
        RainArea area(options->pack, *tiles);
        Stats::SortedStatList stats;
        stats.Set(Skills::AreaIncreaseStat, options->area);
        stats.Set(Skills::LookVariantStat, options->look);
        Skills::ClientRainOfArrows rain(area.Actor(), nullptr);
        rain.statsOverride = &stats;
        rain.targetPoint = *options->target;
        // The shot's contact arms a copy; its delay runs out in one update.
        rain.OnShotContact(Game::AnimationEventBase{});
        if (area.Actor().BackgroundActionCount() != 1) throw std::runtime_error("the shot armed no volley");
        auto& copy = dynamic_cast<Skills::ClientRainOfArrows&>(*area.Actor().BackgroundActions().front());
        Utility::SetRandomState(options->seed);
        copy.Update(copy.volleyDelay);

        const uint32_t row = Skills::RainArrowRow(options->look);
        const std::vector<Game::GameObject*> arrows = area.Arrows();
        std::cout << "arrows " << arrows.size() << " radius " << spread.radius << '\n';
        for (size_t i = 0; i < arrows.size(); ++i) {
            const auto& place = dynamic_cast<const Game::Positioned&>(arrows[i]->GetPositioned());
            if (place.Position().x == Game::Unplaced)
                throw std::runtime_error("arrow " + std::to_string(i) + " fell off the area");
            const Game::AnimationController* controller = Skills::ShownController(*arrows[i]);
            char line[160];
            std::snprintf(line, sizeof line, "arrow %zu row %u world %d %d rotation %.6f offset %.6f", i, row,
                          place.Position().x, place.Position().y, static_cast<double>(place.Rotation()),
                          static_cast<double>(controller != nullptr ? controller->Time() : 0.0f));
            std::cout << line << '\n';
        }
    } catch (const std::exception& error) {
        std::cout << "error: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace DkrAction
