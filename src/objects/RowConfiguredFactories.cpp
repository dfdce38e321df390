// Factories that configure monster, player, NPC and chest types from the row named by
// the type's path in the default resource manager's tables.
#include "objects/RowConfiguredFactories.h"

#include "Resource/ResourceManager.h"
#include "data/CharacterTables.h"
#include "data/MonsterVarieties.h"
#include "data/NpcTables.h"
#include "data/Tables.h"
#include "objects/Animated.h"
#include "objects/Chest.h"
#include "objects/types/ComponentLookup.h"
#include "objects/Monster.h"
#include "objects/NPC.h"
#include "objects/Player.h"
#include "objects/components/StatelessComponents.h"

namespace Game {

namespace {

// Reaches from the projectile type to its owner, the object type, because the row's animated
// object belongs to a sibling component. The projectile type itself takes no value from the row.
void ApplyProjectileRow(ProjectileType& type, const Data::RowRef<Data::Projectiles_Row>& row)
{
    // The sibling is looked up by name at the time of the call, so an object type that has no
    // Animated component by then leaves the row's value unused.
    if (auto* animated = FindComponentTypeAs<AnimatedType>(type.Owner(), AnimatedType::ComponentName))
        animated->SetString("animated_object", std::wstring(row->AnimatedObjectFile));
}

}  // namespace

// Generates a factory's constructor and its three overrides. Register() runs in the derived
// constructor's body, where virtual calls already reach the factory's own Name(). Apply is pasted
// into Configure and relies on the names type and row there; its commas must stay inside
// parentheses or the preprocessor splits the argument.
#define DKR_ROW_FACTORY(Factory, TypeClass, TableName, Apply)                                            \
    Factory::Factory(ComponentRegistry& registry) : ComponentFactory(registry) { Register(); }      \
    std::unique_ptr<ComponentType> Factory::Create(ObjectType& owner) const                          \
    {                                                                                                \
        return std::make_unique<TypeClass>(owner);                                                   \
    }                                                                                                \
    const char* Factory::Name() const { return TypeClass::ComponentName; }                           \
    void Factory::Configure(ComponentType& type, const std::wstring& path) const                     \
    {                                                                                                \
        const auto row = Data::Get##TableName##Table(Resource::GetDefaultResourceManager())->FindById(path); \
        if (row) Apply;                                                                              \
    }

// TableName is pasted into the getter's name, so MonsterVarieties here calls
// GetMonsterVarietiesTable. The static_cast checks nothing at run time: Configure must be given a
// type that this same factory's Create made.
DKR_ROW_FACTORY(MonsterComponentFactory, MonsterComponentType, MonsterVarieties,
                ApplyMonsterVariety(static_cast<MonsterComponentType&>(type), row))
DKR_ROW_FACTORY(PlayerComponentFactory, PlayerComponentType, Characters,
                ApplyCharacterClass(static_cast<PlayerComponentType&>(type), row))
DKR_ROW_FACTORY(NpcComponentFactory, NpcComponentType, NPCs, ApplyNpcRow(static_cast<NpcComponentType&>(type), row))
DKR_ROW_FACTORY(ChestComponentFactory, ChestComponentType, Chests,
                ApplyChestRow(row, static_cast<ChestComponentType&>(type)))

DKR_ROW_FACTORY(ProjectileComponentFactory, ProjectileType, Projectiles,
                ApplyProjectileRow(static_cast<ProjectileType&>(type), row))

#undef DKR_ROW_FACTORY

}  // namespace Game
