// The "ot" component registry.
#include "objects/ObjectTypeRegistry.h"

#include "objects/Animated.h"
#include "objects/BaseEvents.h"
#include "objects/Life.h"
#include "objects/Positioned.h"
#include "objects/RowConfiguredFactories.h"
#include "objects/Stats.h"

namespace Game {

ObjectTypeRegistry::ObjectTypeRegistry()
{
    Emplace<SimpleComponentFactory<PositionedType>>();
    Emplace<SimpleComponentFactory<BaseEventsType>>();
    Emplace<SimpleComponentFactory<StatsType>>();
    Emplace<SimpleComponentFactory<AnimatedType>>();
    Emplace<SimpleComponentFactory<LifeType>>();
    Emplace<MonsterComponentFactory>();
    Emplace<PlayerComponentFactory>();
    Emplace<NpcComponentFactory>();
    Emplace<ChestComponentFactory>();
}

ObjectTypeRegistration::ObjectTypeRegistration() : handle_(GetGameObjectRegister()), register_(handle_.Get())
{
    register_->SetPrimary(L"ot", &registry_);
}

ObjectTypeRegistration::ObjectTypeRegistration(TypeRegister& reg) : register_(&reg)
{
    register_->SetPrimary(L"ot", &registry_);
}

ObjectTypeRegistration::~ObjectTypeRegistration()
{
    register_->SetPrimary(L"", nullptr);
}

std::unique_ptr<ObjectTypeRegistration> RegisterObjectTypes()
{
    return std::make_unique<ObjectTypeRegistration>();
}

}  // namespace Game
