// The client factory holder.
#include "objects/registries/ClientComponentFactories.h"

#include "objects/GameObject.h"

#include <stdexcept>

namespace Game {

// Makes the "ot" registry build the client's component types for as long as a
// ClientComponentFactories lives. InstallClientComponentFactories creates that holder, and the
// caller must keep it, since dropping it takes the factories out again. CreateInstance refuses an
// owner that is not a GameObject.
std::unique_ptr<Component> ClientActorType::CreateInstance(ObjectInstance& owner)
{
    auto* object = dynamic_cast<GameObject*>(&owner);
    if (object == nullptr) throw std::logic_error("An Actor component belongs to a world object");
    return std::make_unique<ClientActor>(*object, *this);
}

namespace {

ComponentRegistry& PrimaryOf(const TypeRegister& reg)
{
    if (reg.PrimaryRegistry() == nullptr)
        throw std::logic_error("The client component factories are installed before the \"ot\" registry");
    // The register lends its registries to loaders read-only; start-up is their one
    // writer.
    return const_cast<ComponentRegistry&>(*reg.PrimaryRegistry());
}

}  // namespace

// handle_ is declared before factories_, so the register is held before its registry is looked up
// and released only after the factories are gone.
ClientComponentFactories::ClientComponentFactories()
    : handle_(GetGameObjectRegister()), factories_(std::make_unique<Factories>(PrimaryOf(*handle_)))
{
}

ClientComponentFactories::ClientComponentFactories(ComponentRegistry& ot) : factories_(std::make_unique<Factories>(ot))
{
}

std::unique_ptr<ClientComponentFactories> InstallClientComponentFactories()
{
    return std::make_unique<ClientComponentFactories>();
}

}  // namespace Game
