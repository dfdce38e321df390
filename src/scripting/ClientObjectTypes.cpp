// Client object type registration.
#include "scripting/ClientObjectTypes.h"

#include "objects/BaseEvents.h"
#include "objects/components/ObjectSpawner.h"
#include "objects/components/ProximityTrigger.h"
#include "objects/registries/ClientComponentFactories.h"
#include "objects/vork/ScriptFunctionTables.h"

namespace Game {

ClientObjectTypeRegistry::ClientObjectTypeRegistry()
{
    Emplace<SimpleComponentFactory<ProximityTriggerType>>();
    Emplace<SimpleComponentFactory<BaseEventsType>>();
    Emplace<SimpleComponentFactory<ObjectSpawnerType>>();
    Emplace<SimpleComponentFactory<ClientActorType>>();
}

ClientObjectTypeRegistration::ClientObjectTypeRegistration(TypeRegister& reg)
    : FileKindRegistration(reg, FileKindSlot::Secondary, L"otc", &ClientScriptFunctions())
{
}

ClientObjectTypeRegistration::ClientObjectTypeRegistration(GameObjectRegisterHandle handle)
    : FileKindRegistration(handle, *handle, FileKindSlot::Secondary, L"otc", &ClientScriptFunctions())
{
}

std::unique_ptr<ClientObjectTypeRegistration> RegisterClientObjectTypes()
{
    return std::make_unique<ClientObjectTypeRegistration>();
}

}  // namespace Game
