// The verbs that cast presentation classes in a headless open area and print the effect
// objects their casts make: a curse, the boss's laser, and any registered name.
#include "SkillVerbs.h"
#include "ToolWorld.h"

#include "actions/ActionFactoryRegistry.h"
#include "actions/Curse.h"
#include "actions/SpellAction.h"
#include "animation/AnimatedRegistration.h"
#include "data/TableWriter.h"
#include "data/Tables.h"
#include "objects/Actor.h"
#include "objects/AnimatedObjectType.h"
#include "objects/AnimationMetadata.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "objects/registries/ClientComponentFactories.h"
#include "objects/types/ComponentLookup.h"
#include "scripting/ClientObjectTypes.h"
#include "scripting/Render.h"
#include "skillvisuals/EffectSteps.h"
#include "skillvisuals/ScheduleVisuals.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "stats/SortedStatList.h"
#include "terrain/TestMap.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace DkrAction {

namespace {

// Every animation a presentation class plays, so that any row may show any effect.
constexpr const char* EffectAnimations[] = {
    "curse",        "waternova",   "frostnova",         "lightning_nove",  "warcry",
    "immortalcall", "icetrap",     "raise",             "animate",         "lighting_warprune",
    "explodeup",    "explodedown", "spinsheild",        "spinner_spinsheildexplode",
    "frozen_barrier", "frozen_barrierend", "bloodfrenzy_exit", "bloodfrenzy_cast", "start",
    "end",          "convhit",     "icehammer_explode", "blinkstrike_out", "blinkstrike_in",
    "leapslamnova", "hitstart",    "hit",               "hitend",          "rainofarrows", "release"};
constexpr uint32_t EffectRows = 140;
// The open area: 128 x 128 tiles, every unit open; the caster stands in its middle.
constexpr int32_t AreaTiles = 128;
// The 128 tiles span world 0 to 2943, which is 23 units a tile, so the middle is 64 * 23 = 1472.
// VisualsVerb also aims here when it is given no target.
constexpr Utility::Point CasterPoint{1472, 1472};

// A caster in an open area of client object types, with an effect object type and a
// MiscAnimated table whose every row shows art of its own ("Art/rowN.ao").
class VisualWorld {
public:
    // Order matters throughout: the folder_ member is built before the body runs, so the relative
    // paths below land in the scratch folder, and each object type file is on disk before its type
    // is asked for. The caster is created and placed before the actor is built on it.
    VisualWorld() : folder_("visuals"), map_(Terrain::TestMapBuilder(AreaTiles, AreaTiles).Build())
    {
        // The scratch folder is the current folder while it lives.
        std::filesystem::create_directories("Metadata/Effects");
        // Write opens files but makes no folders, and ScratchFolder itself makes just Metadata, so
        // Art and Metadata/Effects have to exist first.
        std::filesystem::create_directories("Art");
        folder_.Write("Metadata/Effects/Effect.ot",
                      L"version 2\r\nextends \"nothing\"\r\nBaseEvents { no_serialise = true client_only = true }\r\n"
                      L"Animated { }\r\n");
        folder_.Write("Metadata/Effects/Effect.otc", L"version 2\r\nextends \"nothing\"\r\nRender { }\r\n");
        std::wstring metadata = L"version 1 " + std::to_wstring(std::size(EffectAnimations)) + L"\r\n";
        for (const char* name : EffectAnimations) metadata += L"\"" + Wide(name) + L"\" once 1000 0\r\n";
        folder_.Write("Art/effect.amd", metadata);
        Data::TableWriter misc(8);
        for (uint32_t i = 0; i <= EffectRows; ++i) {
            const std::string name = i == 0 ? "Art/body" : "Art/row" + std::to_string(i);
            folder_.Write(name + ".ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = "
                                        L"\"Art/effect.amd\" }\r\nAttachedAnimatedObject { }\r\n");
            folder_.Write(name + ".aoc", L"version 2\r\nextends \"nothing\"\r\n");
            // The body's art files are written like the others, but it stays out of the table:
            // Art/row1.ao is named by the first row added, Tool1.
            if (i == 0) continue;
            const uint32_t row = misc.AddRow();
            misc.String(row, 0, L"Tool" + std::to_wstring(i));
            misc.String(row, 4, Wide(name + ".ao"));
        }
        misc_ = Data::GetTableFromBytes<Data::MiscAnimated_Row>(Resource::GetDefaultResourceManager(), misc.Bytes());
        folder_.Write("Metadata/ToolCaster.ot", L"version 2\r\nextends \"nothing\"\r\nAnimated { animated_object = "
                                                L"\"Art/body.ao\" }\r\n");
        folder_.Write("Metadata/ToolCaster.otc", L"version 2\r\nextends \"nothing\"\r\nRender { }\r\n");
        // The world gets a bare pointer, so map_ has to outlive it; it does because it is declared
        // before world_.
        world_.SetTileMap(map_.get());
        effectType_ = Game::GetGameObjectType(L"Metadata/Effects/Effect", Resource::GetDefaultResourceManager(), reg_);
        caster_ = &Game::GameObject::CreateLocal(
            world_, Game::GetGameObjectType(L"Metadata/ToolCaster", Resource::GetDefaultResourceManager(), reg_));
        Game::PlaceOf(*caster_).PlaceAt(CasterPoint, Game::CentredDrawnPosition(CasterPoint));
        // The actor is built by hand beside the caster, since ToolActorType makes no component. It
        // is owned here, and the destructor releases it before the objects are cleared.
        actorType_ = std::make_unique<ToolActorType>(caster_->Type());
        actor_ = std::make_unique<Game::ClientActor>(*caster_, *actorType_);
    }
    // Takes things down from the top: actions still held by the actor, the actor, the type it was
    // built with, then the objects. Doing this in the body means the type registrations, table and
    // map, which are members, still exist while the objects go.
    ~VisualWorld()
    {
        actor_->ResetActions();
        actor_.reset();
        actorType_.reset();
        world_.GetObjectManager().Clear();
    }
    VisualWorld(const VisualWorld&) = delete;
    VisualWorld& operator=(const VisualWorld&) = delete;

    Game::Actor& Actor() const { return *actor_; }
    Game::GameObject& Caster() const { return *caster_; }
    // Every object but the caster, oldest first.
    std::vector<Game::GameObject*> Effects()
    {
        std::vector<Game::GameObject*> effects;
        const auto visit = [&](Game::GameObject& object) {
            if (&object != caster_) effects.push_back(&object);
        };
        world_.GetObjectManager().ForEachAwake(visit);
        world_.GetObjectManager().ForEachAsleep(visit);
        // The awake and asleep visits append one group after the other, so the sort by id is what
        // merges them into a single order.
        std::sort(effects.begin(), effects.end(), [](auto* a, auto* b) { return a->Id() < b->Id(); });
        return effects;
    }

private:
    static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

    // First member, so it is set up before the rest and removed after them; moving it down would
    // let other members be built outside the scratch folder.
    ScratchFolder folder_;
    // A register of its own: the game's default one reads the object tables of a pack.
    Game::TypeRegister reg_;
    Game::ObjectTypeRegistration objectTypes_{reg_};
    Game::ClientComponentFactories clientComponents_{objectTypes_.Registry()};
    Game::ClientObjectTypeRegistration clientTypes_{reg_};
    Game::AnimatedObjectTypeRegistration animatedTypes_;
    std::unique_ptr<Animation::ClientAnimatedObjectTypeRegistration> clientAnimated_ =
        Animation::RegisterClientAnimatedObjectTypes();
    std::unique_ptr<Terrain::TileMap> map_;
    Resource::ResourceHandle misc_;
    // Held in the default manager, where the effect objects' type is looked up by name.
    Game::GameObjectTypeHandle effectType_;
    Game::World world_;
    Game::GameObject* caster_ = nullptr;
    std::unique_ptr<ToolActorType> actorType_;
    std::unique_ptr<Game::ClientActor> actor_;
};

// An empty optional means the option was not given, which differs from a given 0. The parser does
// not insist on any option; each verb checks for the ones it requires.
struct VisualOptions {
    std::string name;
    std::optional<int32_t> stat216, stat356;
    std::optional<Utility::Point> caster, target;
};

// NAME then the options the verb allows; false on anything else.
bool ParseVisualOptions(const Args& args, bool named, bool allowCaster, bool allow356, VisualOptions& options)
{
    size_t i = 0;
    if (named) {
        // A leading dash is refused so that a forgotten name is caught: with "curse --stat216 5
        // --target 1,2" the word --stat216 is not taken as the name.
        if (args.empty() || args[0].empty() || args[0][0] == '-') return false;
        options.name = args[i++];
    }
    for (; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Each option takes one value, so a last word without a partner fails before its spelling
        // is looked at. An option given twice keeps the later value.
        if (i + 1 >= args.size()) return false;
        const std::string& value = args[++i];
        if (option == "--stat216" && named) {
            const auto parsed = Tools::ParseInteger(value, INT32_MIN, INT32_MAX);
            if (!parsed) return false;
            options.stat216 = static_cast<int32_t>(*parsed);
        } else if (option == "--stat356" && allow356) {
            const auto parsed = Tools::ParseInteger(value, INT32_MIN, INT32_MAX);
            if (!parsed) return false;
            options.stat356 = static_cast<int32_t>(*parsed);
        } else if (option == "--target") {
            options.target = ParsePoint(value);
            if (!options.target) return false;
        } else if (option == "--caster" && allowCaster) {
            options.caster = ParsePoint(value);
            if (!options.caster) return false;
        } else {
            return false;
        }
    }
    return true;
}

// 48 characters fit the longest finite float: a sign, 39 digits, the point, 6 decimals and the
// closing null.
std::string Six(float value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
    return text;
}

// The action of the name as start-up registers it, cast by the world's caster.
std::unique_ptr<Actions::Action> MakeRegistered(const std::string& name, VisualWorld& world)
{
    // The registry has to be filled before the lookup. The result may be null for a name without a
    // factory, and both callers test for that in their own way: CurseVerb through its cast,
    // VisualsVerb directly.
    RegisterAsStartUp();
    return Actions::CreateActionFromRegistry(Actions::NameId16(name), world.Actor(), nullptr);
}

// The cast's moment: a spell's cast on a "contact" event, else the event itself.
void CastAtContact(Actions::Action& action)
{
    Game::AnimationEvent contact;
    contact.name = "contact";
    contact.id = Actions::EventNameId16("contact");
    // A spell is cast directly through OnCast; other actions get the event by their general
    // handler, so one call serves both kinds.
    if (auto* spell = dynamic_cast<Actions::SpellAction*>(&action))
        spell->OnCast(contact);
    else
        action.OnAnimationEvent(contact);
}

}  // namespace

// Splits at the first comma, so "10,20" gives 10 and 20, while in "1,2,3" the second part is
// "2,3". Both parts must parse within 32 bits, which makes the casts below lossless.
std::optional<Utility::Point> ParsePoint(const std::string& text)
{
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const auto x = Tools::ParseInteger(text.substr(0, comma), INT32_MIN, INT32_MAX);
    const auto y = Tools::ParseInteger(text.substr(comma + 1), INT32_MIN, INT32_MAX);
    if (!x || !y) return std::nullopt;
    return Utility::Point{static_cast<int32_t>(*x), static_cast<int32_t>(*y)};
}

int CurseVerb(const Args& args)
{
    VisualOptions options;
    if (!ParseVisualOptions(args, true, false, false, options) || !options.stat216 || !options.target) return VerbUsage("curse");
    // Declared before the action so that it is destroyed after it: the action was made for this
    // world's actor.
    VisualWorld world;
    const auto action = MakeRegistered(options.name, world);
    // The cast of a null pointer is null too, so an unregistered name and a registered action that
    // is not a curse end in the same error.
    auto* curse = dynamic_cast<Actions::Curse*>(action.get());
    if (curse == nullptr) {
        std::cerr << "error: " << options.name << " is no curse\n";
        return 1;
    }
    Stats::SortedStatList stats;
    stats.Set(Skills::AreaIncreaseStat, *options.stat216);
    curse->statsOverride = &stats;
    curse->targetPoint = *options.target;
    CastAtContact(*curse);
    const auto effects = world.Effects();
    // The output line describes effects[0], so the count is checked before it is read; zero or
    // several effects are a failure.
    if (effects.size() != 1) {
        std::cerr << "error: the curse made " << effects.size() << " effect objects\n";
        return 1;
    }
    const Game::Positioned& place = Game::PlaceOf(*effects[0]);
    std::cout << "row " << Skills::ShownMiscAnimatedRow(*effects[0]) << " radius " << curse->GetRadius() << " scale "
              << Six(place.Scale()) << " render " << Six(place.Drawn().x) << ' ' << Six(place.Drawn().y) << '\n';
    return 0;
}

int LaserVerb(const Args& args)
{
    VisualOptions options;
    if (!ParseVisualOptions(args, false, true, false, options) || !options.caster || !options.target) return VerbUsage("laser");
    VisualWorld world;
    // The world puts its caster in the middle, so it is moved before the laser is made and asked
    // for its end.
    Game::PlaceOf(world.Caster()).PlaceAt(*options.caster, Game::CentredDrawnPosition(*options.caster));
    // Built directly and not through the registry, so no registration runs and no cast is made;
    // the verb asks just for the beam's end.
    Skills::ClientIncaBossLaser laser(world.Actor(), nullptr);
    laser.targetPoint = *options.target;
    const Utility::Point end = laser.BeamEnd();
    std::cout << "end " << end.x << ' ' << end.y << '\n';
    return 0;
}

int VisualsVerb(const Args& args)
{
    VisualOptions options;
    if (!ParseVisualOptions(args, true, false, true, options)) return VerbUsage("visuals");
    VisualWorld world;
    const auto action = MakeRegistered(options.name, world);
    if (action == nullptr) {
        std::cerr << "error: no action is registered as " << options.name << '\n';
        return 1;
    }
    Stats::SortedStatList stats;
    // An option left out leaves its stat out of the list, rather than setting it to 0.
    if (options.stat216) stats.Set(Skills::AreaIncreaseStat, *options.stat216);
    if (options.stat356) stats.Set(Skills::LookVariantStat, *options.stat356);
    action->statsOverride = &stats;
    action->targetPoint = options.target.value_or(CasterPoint);
    try {
        CastAtContact(*action);
    } catch (const std::exception& error) {
        std::cerr << "error: the cast failed: " << error.what() << '\n';
        return 1;
    }
    // A cast that makes no effect prints nothing and still exits 0.
    for (Game::GameObject* effect : world.Effects()) {
        const Game::Positioned& place = Game::PlaceOf(*effect);
        // An effect without a Render component is still printed, with both factors as 1.
        const Game::Render* render = Game::GetRenderComponent(*effect);
        std::cout << "effect " << Skills::ShownMiscAnimatedRow(*effect) << " world " << place.Position().x << ' '
                  << place.Position().y << " render " << Six(place.Drawn().x) << ' ' << Six(place.Drawn().y)
                  << " scale " << Six(place.Scale()) << " factors " << Six(render ? render->scaleX : 1.0f) << ' '
                  << Six(render ? render->scaleY : 1.0f) << " facing " << Six(place.Rotation()) << '\n';
    }
    return 0;
}

}  // namespace DkrAction
