// The client's factories in the "ot" registry: "Stats" and "Portal" replace the shared
// ones under the same static names and "Actor", which the shared registry lacks, is
// added. Destroying the holder erases the three names again.
#pragma once

#include "objects/Actor.h"
#include "objects/ClientActor.h"
#include "objects/types/ComponentRegistry.h"
#include "objects/GameObjectRegister.h"
#include "objects/Stats.h"
#include "objects/components/Portal.h"

#include <memory>

namespace Game {

// The shared Actor type whose instances are the client's actor.
class ClientActorType : public ActorType {
public:
    using ActorType::ActorType;
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
};

class ClientComponentFactories {
public:
    // Into the primary ("ot") registry of the game object register; raises
    // std::logic_error when the "ot" registration has not run.
    ClientComponentFactories();
    explicit ClientComponentFactories(ComponentRegistry& ot);
    ClientComponentFactories(const ClientComponentFactories&) = delete;
    ClientComponentFactories& operator=(const ClientComponentFactories&) = delete;

private:
    GameObjectRegisterHandle handle_;
    // Registered in this order, erased in the reverse.
    struct Factories {
        explicit Factories(ComponentRegistry& ot) : stats(ot), actor(ot), portal(ot) {}
        // The client keeps the server's stat values over the type's base stats.
        SimpleComponentFactory<ClientStatsType> stats;
        SimpleComponentFactory<ClientActorType> actor;
        SimpleComponentFactory<PortalType> portal;
    };
    std::unique_ptr<Factories> factories_;
};

std::unique_ptr<ClientComponentFactories> InstallClientComponentFactories();

}  // namespace Game
