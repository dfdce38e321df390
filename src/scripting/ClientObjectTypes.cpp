// Client object type registration.
#include "scripting/ClientObjectTypes.h"

#include "objects/BaseEvents.h"
#include "objects/components/ObjectSpawner.h"
#include "objects/components/ProximityTrigger.h"
#include "objects/registries/ClientComponentFactories.h"
#include "objects/vork/ScriptFunctionTables.h"
#include "scripting/ClientNPC.h"
#include "scripting/ClientPortal.h"
#include "scripting/ClientWorldItem.h"
#include "scripting/Render.h"
#include "scripting/SoundEmitter.h"
#include "scripting/Targetable.h"

namespace Game {

namespace {

// A factory owned by the "otc" registry that enters itself into another registry.
template <class Type> class ForeignFactory : public SimpleComponentFactory<Type> {
public:
    // Constructing the registry enters a factory for each client component type and then installs
    // two function hooks, which its destructor clears. ForeignFactory ignores its first argument
    // and enters itself into the target, so the portal and actor factories are owned here but
    // found through "ot". The registration classes put such a registry into the secondary slot for
    // "otc" files.
    ForeignFactory(ComponentRegistry&, ComponentRegistry& target) : SimpleComponentFactory<Type>(target) {}
};

// The first visual of a slot kind as the object's Render keeps it.
std::shared_ptr<AnimatedObject> EquipmentVisualOf(GameObject& object, uint32_t slotKind)
{
    const Render* render = GetRenderComponent(object);
    return render != nullptr ? SharedRefList::At(render->Equipment(), slotKind) : nullptr;
}

}  // namespace

ClientObjectTypeRegistry::ClientObjectTypeRegistry(ComponentRegistry* ot)
{
    Emplace<SimpleComponentFactory<TargetableType>>();
    Emplace<SimpleComponentFactory<RenderType>>();
    Emplace<SimpleComponentFactory<ClientNpcType>>();
    Emplace<SimpleComponentFactory<ClientWorldItemType>>();
    Emplace<SimpleComponentFactory<ProximityTriggerType>>();
    Emplace<SimpleComponentFactory<BaseEventsType>>();
    // The factory writes into *ot and its name is erased there at destruction, so that registry
    // must outlive this one.
    if (ot != nullptr) Emplace<ForeignFactory<ClientPortalType>>(*ot);
    Emplace<SimpleComponentFactory<ObjectSpawnerType>>();
    if (ot != nullptr) Emplace<ForeignFactory<ClientActorType>>(*ot);
    Emplace<SimpleComponentFactory<SoundEmitterType>>();
    // Both hooks are shared slots, not members: a second registry would take them over, and the
    // first one destroyed clears them for both.
    InstalledTargetableSwitchSetter() = ApplyTargetableSwitch;
    InstalledEquipmentVisualGetter() = EquipmentVisualOf;
}

ClientObjectTypeRegistry::~ClientObjectTypeRegistry()
{
    InstalledTargetableSwitchSetter() = nullptr;
    InstalledEquipmentVisualGetter() = nullptr;
}

// Only a reference is passed here, so the caller must keep the register alive as long as the
// registration.
ClientObjectTypeRegistration::ClientObjectTypeRegistration(TypeRegister& reg)
    : FileKindRegistration(reg, FileKindSlot::Secondary, L"otc", &ClientScriptFunctions())
{
}

ClientObjectTypeRegistration::ClientObjectTypeRegistration(GameObjectRegisterHandle handle)
    : FileKindRegistration(handle, *handle, FileKindSlot::Secondary, L"otc", &ClientScriptFunctions())
{
}

// The caller must hold the result for as long as "otc" files are needed, since destroying it
// withdraws the registry.
std::unique_ptr<ClientObjectTypeRegistration> RegisterClientObjectTypes()
{
    return std::make_unique<ClientObjectTypeRegistration>();
}

}  // namespace Game
