// Feeds arbitrary bytes to the client actor's state read, over a fresh actor of a world
// object each time (with an innate skill whose action is registered, and another object
// that skills may be linked to). The only outcomes are the reader's own: state taken,
// a short stream stopping the read.
#include "ObjectWorld.h"
#include "actions/ActionFactoryRegistry.h"
#include "data/SkillTables.h"
#include "network/SocketStream.h"
#include "objects/ClientActor.h"
#include "objects/Positioned.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

class Stances : public Game::ActorStances {
public:
    uint32_t StanceCount() const override { return 2; }
    uint32_t FindStance(std::wstring_view) const override { return 0; }
    const std::vector<int32_t>& Clips(uint32_t, uint32_t) const override { return clips_; }
    float MovementSpeed(uint32_t) const override { return 30.0f; }

private:
    std::vector<int32_t> clips_;
};

struct PlainActorType : Game::ActorType {
    using ActorType::ActorType;
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance&) override { return nullptr; }
};

std::unique_ptr<Actions::Action> MakeStep(Game::Actor& actor, Actions::Skill* skill)
{
    return std::make_unique<Actions::Action>(&actor, skill, Actions::NameId16("FuzzStep"));
}

struct Setup {
    Setup()
    {
        FuzzObjects::LoadOneStat(keep);
        FuzzObjects::Empty<Data::GrantedEffects_Row>(keep, 29);
        FuzzObjects::Empty<Data::ActiveSkills_Row>(keep, 70);
        FuzzObjects::Empty<Data::GrantedEffectsPerLevel_Row>(keep, 124);
        Actions::ActionFactoryRegistry::Instance().Register("FuzzStep", &MakeStep, 0);
        object = &scene.Create();
        scene.Create();  // a source of linked skills
        actorType = std::make_unique<PlainActorType>(object->Type());
        actorType->stances = std::make_shared<Stances>();
        actorType->basicActions = {Actions::NameId16("FuzzStep")};
    }
    std::vector<Resource::ResourceHandle> keep;
    FuzzObjects::ObjectWorld scene{L"Hero", L"version 2 extends \"nothing\" Positioned { } Stats { }"};
    Game::GameObject* object = nullptr;
    std::unique_ptr<PlainActorType> actorType;
};

// Made once, before the first input: its time is no input's (nor under -timeout).
Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TheSetup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& setup = TheSetup();
    static_cast<Game::Positioned&>(setup.object->GetPositioned()).Teleport({5, 5});
    Game::ClientActor actor(*setup.object, *setup.actorType);
    actor.OnCreated();
    // An odd first byte makes the actor the local player's.
    actor.SetLocallyDriven(size > 0 && (data[0] & 1) != 0);
    const auto in = Network::SocketStream::InMemory(std::span<const uint8_t>(data, size));
    while (!in->Underflow() && in->Remaining() > 0) actor.ReadDelta(*in);
    return 0;
}
