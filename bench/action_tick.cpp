// One frame's tick of 1,000 actors on real world objects (Positioned, Animated over an
// animation controller, Pathfinding), each running a repeating attack whose strike clip has a
// "contact" event, next to the same 1,000 actors idle, in the same run. The goal is
// the attacking frame within 2 times the idle one.
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include "BenchActors.h"
#include "ContentPack.h"
#include "actions/AttackAction.h"
#include "objects/AnimatedObjectType.h"
#include "objects/GameObject.h"
#include "objects/Life.h"
#include "objects/ObjectActorBody.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "platform/Text.h"
#include "terrain/TestMap.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bench::BenchActor;
using Bench::BenchActorType;
using Bench::WriteText;

constexpr uint32_t StrikeKind = 10;
constexpr size_t ActorCount = 1000;
constexpr float Frame = 1.0f / 60.0f;

class Stances : public Game::ActorStances {
public:
    uint32_t StanceCount() const override { return 1; }
    uint32_t FindStance(std::wstring_view) const override { return 1; }
    const std::vector<int32_t>& Clips(uint32_t, uint32_t kind) const override
    {
        static const std::vector<int32_t> idle{0}, strike{1}, none;
        return kind == Game::ActorKind::Idle ? idle : kind == StrikeKind ? strike : none;
    }
    float MovementSpeed(uint32_t) const override { return 30.0f; }
};

// Strikes for ever where it stands.
class EndlessStrike : public Actions::AttackAction {
public:
    explicit EndlessStrike(Game::Actor& actor) : AttackAction(actor, nullptr, Actions::NameId16("Melee"))
    {
        repeatCount = repeatsLeft = 1 << 30;
        flags = Actions::ActionFlag::StandStill;
    }
    void Begin() override { PlayStrike(true, StrikeKind, 0.5f); }
    void OnContact(const Game::AnimationEventBase&) override { ++contacts; }
    static inline uint64_t contacts = 0;
};

class Crowd {
public:
    explicit Crowd(bool attacking)
        : pack_(DKR_CONTENT_PACK), folder_("dkr_action_tick_"), map_(Terrain::TestMapBuilder(40, 40).Build())
    {
        const std::filesystem::path& dir = folder_.Path();
        WriteText(dir / "b/body.amd", L"version 1 2\r\n\"idle\" loop 1000 0\r\n"
                                       L"\"strike\" once 500 2 \"contact\" 250 0 0 0 \"hit_ground\" 400 0 0 0\r\n");
        WriteText(dir / "b/body.ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = "
                                      L"\"b/body.amd\" default_animation = \"idle\" }\r\n");
        WriteText(dir / "b/Fighter.ot", L"version 2\r\nextends \"nothing\"\r\nPositioned { blocking = true }\r\n"
                                         L"Animated { animated_object = \"b/body.ao\" }\r\nPathfinding { }\r\n"
                                         L"Stats { maximum_life = 100 }\r\nLife { }\r\n");
        reg_.SetPrimary(L"ot", &ot_);
        world_.SetTileMap(map_.get());
        // The actions are the world's own (as a server's are): they begin without waiting
        // for another's word.
        world_.SetPredictsActions(true);
        const auto type = Game::GetGameObjectType(L"b/Fighter", resources_, reg_);
        actorType_ = std::make_unique<BenchActorType>(type->Type());
        actorType_->stances = std::make_shared<Stances>();
        for (size_t i = 0; i < ActorCount; ++i) {
            Game::GameObject& object = Game::GameObject::CreateLocal(world_, type);
            const Utility::Point p{int32_t(20 + (i % 40) * 22), int32_t(20 + (i / 40) * 22)};
            static_cast<Game::Positioned&>(object.GetPositioned()).Teleport(p);
            world_.GetObjectManager().Wake(object.Id());
            // An owner with life left begins its actions.
            Game::GetLifeComponent(object)->LifeOf().SetCurrent(100);
            actors_.push_back(std::make_unique<BenchActor>(object, *actorType_));
            actors_.back()->Components().checksCosts = true;
            if (attacking) actors_.back()->QueueAction(std::make_unique<EndlessStrike>(*actors_.back()));
        }
        // A few frames in: the strikes are under way.
        for (int i = 0; i < 10; ++i) Tick();
    }
    ~Crowd()
    {
        actors_.clear();
        world_.GetObjectManager().Clear();
    }

    void Tick()
    {
        world_.GetObjectManager().Tick(Frame);
        for (const auto& actor : actors_) actor->Tick(Frame);
    }

private:
    // The stats' table from the build's content; the types from the folder.
    Bench::ContentPack pack_;
    Bench::WorkFolder folder_;
    Game::AnimatedObjectTypeRegistration animated_;
    Game::ObjectTypeRegistry ot_;
    Game::TypeRegister reg_;
    Resource::ResourceManager resources_;
    std::unique_ptr<Terrain::TileMap> map_;
    Game::World world_;
    std::unique_ptr<BenchActorType> actorType_;
    std::vector<std::unique_ptr<BenchActor>> actors_;
};

void BM_IdleActors(benchmark::State& state)
{
    Crowd crowd(false);
    for (auto _ : state) crowd.Tick();
}
BENCHMARK(BM_IdleActors);

void BM_AttackingActors(benchmark::State& state)
{
    Crowd crowd(true);
    const uint64_t before = EndlessStrike::contacts;
    for (auto _ : state) crowd.Tick();
    // Contacts per frame: 1,000 actors striking every half second at 60 frames a second
    // make about 33.
    const double contacts = static_cast<double>(EndlessStrike::contacts - before) / static_cast<double>(state.iterations());
    state.counters["contacts_per_frame"] = contacts;
    // Long enough a run strikes: without contacts the frames measure no attack.
    if (state.iterations() >= 60 && contacts < 1.0) state.SkipWithError("the attacks never strike");
}
BENCHMARK(BM_AttackingActors);

}  // namespace

int main(int argc, char** argv)
{
    return Bench::RunComparing(argc, argv,
                               {
                                   {"BM_AttackingActors", "BM_IdleActors", "1,000 actors attacking", 2.0}
                               });
}
