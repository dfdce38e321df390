// One frame of 1,000 projectiles in flight on an open 20 x 20-cell map among 200 other
// objects (their objects' moves with the collision test, and their child actions),
// next to the same 1,000 objects walked by Positioned::MoveTo with a touch test that
// never stops them, in the same run. The goal is the projectile frame within 2 times
// the plain walk's.
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include "BenchActors.h"
#include "actions/projectiles/ProjectileAction.h"
#include "actions/projectiles/ProjectileGeometry.h"
#include "data/TableWriter.h"
#include "objects/GameObject.h"
#include "objects/ObjectActorBody.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "platform/Text.h"
#include "terrain/TestMap.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bench::BenchActor;
using Bench::BenchActorType;
using Bench::WriteText;

constexpr size_t ProjectileCount = 1000;
constexpr size_t ObstacleCount = 200;
// Ticks advance by this fixed step, whatever the real time, so 240 iterations are 4 seconds of
// flight.
constexpr float Frame = 1.0f / 60.0f;
// About 40 world units a second: no flight ends within the measured frames.
constexpr int32_t BaseSpeed = 435;
const wchar_t* const ProjectilePath = L"b/Bolt";

// The least an action needs to fire: the object path to spawn, and no hit ever avoided. Clone
// calls new itself because the copy constructor is private, out of std::make_unique's reach.
class Bolt : public Actions::ProjectileAction {
public:
    explicit Bolt(Game::Actor& actor) : ProjectileAction(actor, nullptr, Actions::NameId16("Bolt")) {}
    std::unique_ptr<ProjectileAction> Clone() const override { return std::unique_ptr<ProjectileAction>(new Bolt(*this)); }
    std::wstring GetProjectileObjectPath() const override { return ProjectilePath; }
    bool IsHitAvoided(const Game::Positioned&) override { return false; }

private:
    Bolt(const Bolt&) = default;
};

// Starts form a grid of 40 columns and 25 rows, 5 units apart in x and 8 in y: i = 0 gives (10,
// 10), i = 41 gives (15, 18) and i = 999 gives (205, 202).
Utility::Point StartOf(size_t i) { return {int32_t(10 + (i % 40) * 5), int32_t(10 + (i / 40) * 8)}; }
// The same diagonal for each start, about 311 units long. At some 40 units a second, the 4 seconds
// measured cover about 160 of them, so raising the speed or the iterations much would let flights
// end inside the run.
Utility::Point EndOf(size_t i) { return {StartOf(i).x + 220, StartOf(i).y + 220}; }

// The world both cases run in: same map, rocks, shooter and actor. Only the flag differs, choosing
// whether the 1,000 movers are fired by a Bolt or walked by MoveTo, so the ratio compares the
// movers alone.
class Field {
public:
    explicit Field(bool projectiles)
        : folder_("dkr_projectiles_"), map_(Terrain::TestMapBuilder(20, 20).Build())
    {
        const std::filesystem::path& dir = folder_.Path();
        WriteText(dir / "b/Bolt.ot", L"version 2\r\nextends \"nothing\"\r\nPositioned { }\r\n");
        WriteText(dir / "b/Rock.ot", L"version 2\r\nextends \"nothing\"\r\nPositioned { blocking = true }\r\n");
        WriteText(dir / "b/Shooter.ot", L"version 2\r\nextends \"nothing\"\r\nPositioned { }\r\n");
        reg_.SetPrimary(L"ot", &ot_);
        // The world gets a bare pointer. map_ is declared before world_ and so is destroyed after
        // it; keep that order.
        world_.SetTileMap(map_.get());
        Resource::ResourceManager& defaults = Resource::GetDefaultResourceManager();
        bolt_ = Game::GetGameObjectType(ProjectilePath, defaults, reg_);
        // One packed row, written by byte offset: the integer at 25 follows the single byte at 24
        // without padding. An offset that moves here must match the layout of Projectiles_Row.
        Data::TableWriter rows(30);
        const uint32_t row = rows.AddRow();
        for (const uint32_t offset : {0u, 4u, 8u, 12u, 20u}) rows.String(row, offset, offset == 0 ? ProjectilePath : L"");
        rows.I32(row, 16, BaseSpeed);
        rows.U8(row, 24, 1);
        rows.I32(row, 25, 2);
        table_ = Data::GetTableFromBytes<Data::Projectiles_Row>(defaults, rows.Bytes());

        const auto rock = Game::GetGameObjectType(L"b/Rock", resources_, reg_);
        // Rocks stand in 20 columns and 10 rows, from (30, 30) to (410, 390), across the paths
        // flown. They are team 2 and the shooter team 1.
        for (size_t i = 0; i < ObstacleCount; ++i) {
            Game::GameObject& object = Game::GameObject::CreateLocal(world_, rock);
            object.SetTeam(2);
            static_cast<Game::Positioned&>(object.GetPositioned())
                .Teleport({int32_t(30 + (i % 20) * 20), int32_t(30 + (i / 20) * 40)});
        }
        const auto shooterType = Game::GetGameObjectType(L"b/Shooter", resources_, reg_);
        Game::GameObject& shooter = Game::GameObject::CreateLocal(world_, shooterType);
        static_cast<Game::Positioned&>(shooter.GetPositioned()).Teleport({5, 5});
        actorType_ = std::make_unique<BenchActorType>(shooterType->Type());
        actor_ = std::make_unique<BenchActor>(shooter, *actorType_);
        shooter.SetTeam(1);

        if (projectiles) {
            // One action fires all the projectiles, one per call so that each has its own start
            // and end. It lasts only for this block; later ticks go through actor_.
            Bolt firing(*actor_);
            for (size_t i = 0; i < ProjectileCount; ++i)
                firing.SpawnProjectiles(1, 0.0f, 0.0f, 0.0f, 0, Actions::Projectiles::ToDrawn(StartOf(i)),
                                        Actions::Projectiles::ToDrawn(EndOf(i)));
        } else {
            // 435 * 0.092 = 40.02 units a second, the pace noted at BaseSpeed. Change the factor
            // and the walk no longer matches the flights it is the baseline for.
            const float speed = float(BaseSpeed) * 0.092f;
            for (size_t i = 0; i < ProjectileCount; ++i) {
                Game::GameObject& object = Game::GameObject::CreateLocal(world_, bolt_);
                auto& place = static_cast<Game::Positioned&>(object.GetPositioned());
                place.SetSize(3);
                place.Teleport(StartOf(i));
                world_.GetObjectManager().Wake(object.Id());
                place.MoveTo(EndOf(i), Game::NoHeight, speed, 1, [](const Game::Positioned&) { return false; });
            }
        }
    }
    // The actor was built on the shooter, an object of this world, so it goes before the objects
    // are cleared. Both steps run while the map, types and resources still exist, as members are
    // destroyed only after this body.
    ~Field()
    {
        actor_.reset();
        world_.GetObjectManager().Clear();
    }

    // Both cases pay for both calls, so the actor's own tick is in the baseline too. The objects
    // move first, then the actor's actions run on the new places.
    void Tick()
    {
        world_.GetObjectManager().Tick(Frame);
        actor_->Tick(Frame);
    }
    // Read once after the timed loop, as a counter that shows whether the flights lasted to the
    // end of the run.
    size_t Flying() const { return actor_->BackgroundActionCount(); }

private:
    Bench::WorkFolder folder_;
    Game::ObjectTypeRegistry ot_;
    Game::TypeRegister reg_;
    Resource::ResourceManager resources_;
    std::unique_ptr<Terrain::TileMap> map_;
    Game::World world_;
    Game::GameObjectTypeHandle bolt_;
    Data::TableHandle<Data::Projectiles_Row> table_;
    std::unique_ptr<BenchActorType> actorType_;
    std::unique_ptr<BenchActor> actor_;
};

void BM_PlainWalks(benchmark::State& state)
{
    Field field(false);
    for (auto _ : state) field.Tick();
}
// The count is fixed because the flights have a limited length, and it becomes part of the
// reported name: main looks for "/iterations:240", so the two must change together.
BENCHMARK(BM_PlainWalks)->Iterations(240);

void BM_ProjectilesInFlight(benchmark::State& state)
{
    Field field(true);
    for (auto _ : state) field.Tick();
    state.counters["flying_at_end"] = static_cast<double>(field.Flying());
}
BENCHMARK(BM_ProjectilesInFlight)->Iterations(240);

}  // namespace

int main(int argc, char** argv)
{
    return Bench::RunComparing(argc, argv,
                               {
                                   {"BM_ProjectilesInFlight/iterations:240", "BM_PlainWalks/iterations:240", "a frame of 1,000 projectiles", 2.0}
                               });
}
