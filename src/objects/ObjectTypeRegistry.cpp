// The "ot" component registry.
#include "objects/ObjectTypeRegistry.h"

#include "objects/Animated.h"
#include "objects/BaseEvents.h"
#include "objects/Life.h"
#include "objects/Positioned.h"
#include "objects/RowConfiguredFactories.h"
#include "objects/Stats.h"
#include "objects/components/AreaTransition.h"
#include "objects/components/Inventories.h"
#include "objects/components/LimitedLifespan.h"
#include "objects/components/ObjectMagicProperties.h"
#include "objects/components/Pathfinding.h"
#include "objects/components/StatelessComponents.h"
#include "objects/components/Transitionable.h"
#include "objects/components/TriggerableBlockage.h"
#include "objects/components/WorldItem.h"
#include "objects/vork/ScriptFunctionTables.h"
#include "objects/GameObject.h"
#include "terrain/DoodadPlacement.h"

namespace Game {

// Builds the set of component factories behind "ot" files and ties it to a type register. The
// registration hands the file kind and the shared script functions to its base class; the form
// made for the game object register also installs the lookup with which terrain code turns a
// doodad's path into an object type. The destructor takes that lookup out again, so the
// registration has to stay alive for as long as rooms are read.
ObjectTypeRegistry::ObjectTypeRegistry()
{
    // Construction order; destruction runs backwards. "Actor" is not here: only the
    // client factories add it.
    Emplace<SimpleComponentFactory<AnimatedType>>();
    Emplace<SimpleComponentFactory<AreaTransitionType>>();
    Emplace<ChestComponentFactory>();
    Emplace<SimpleComponentFactory<InventoriesType>>();
    Emplace<SimpleComponentFactory<LifeType>>();
    Emplace<SimpleComponentFactory<ObjectMagicPropertiesType>>();
    Emplace<SimpleComponentFactory<PathfindingType>>();
    Emplace<PlayerComponentFactory>();
    Emplace<SimpleComponentFactory<PositionedType>>();
    Emplace<SimpleComponentFactory<StatsType>>();
    Emplace<SimpleComponentFactory<WorldItemType>>();
    Emplace<NpcComponentFactory>();
    Emplace<SimpleComponentFactory<LimitedLifespanType>>();
    Emplace<SimpleComponentFactory<TransitionableType>>();
    Emplace<SimpleComponentFactory<BaseEventsType>>();
    Emplace<SimpleComponentFactory<TriggerableBlockageType>>();
    Emplace<MonsterComponentFactory>();
    Emplace<ProjectileComponentFactory>();
    Emplace<SimpleComponentFactory<SharedPortalType>>();
}

ObjectTypeRegistration::ObjectTypeRegistration(TypeRegister& reg)
    : FileKindRegistration(reg, FileKindSlot::Primary, L"ot", &SharedScriptFunctions())
{
}

ObjectTypeRegistration::ObjectTypeRegistration(GameObjectRegisterHandle handle)
    : FileKindRegistration(handle, *handle, FileKindSlot::Primary, L"ot", &SharedScriptFunctions()),
      resolvesDoodads_(true)
{
    // The lambda captures nothing, so it holds no pointer to this registration; it asks for the
    // default resource manager at each call.
    Terrain::SetDoodadObjectTypeResolver([](const std::wstring& path) -> Resource::ResourceHandle {
        return Resource::ResourceHandle(GetGameObjectType(path, Resource::GetDefaultResourceManager()).Get());
    });
}

ObjectTypeRegistration::~ObjectTypeRegistration()
{
    // This body runs before the base class destructor, so the resolver is gone before the base
    // part is torn down. A registration made for another register did not install one and must
    // leave the current one alone.
    if (resolvesDoodads_) Terrain::SetDoodadObjectTypeResolver({});
}

std::unique_ptr<ObjectTypeRegistration> RegisterObjectTypes()
{
    return std::make_unique<ObjectTypeRegistration>();
}

}  // namespace Game
