// Component factories and their registries.
#include "objects/types/ComponentRegistry.h"

#include "objects/types/ObjectType.h"

namespace Game {

ComponentFactory::ComponentFactory(ComponentRegistry& registry) : registry_(&registry) {}

ComponentFactory::~ComponentFactory()
{
    // The name is erased whichever factory its entry points to now; replaced shared
    // factories therefore go after their replacements at shut-down.
    if (registered_) registry_->Erase(name_.c_str());
}

void ComponentFactory::Register()
{
    // Name() is virtual: remember it now, the destructor cannot ask any more.
    name_ = Name();
    registry_->Enter(*this);
    registered_ = true;
}

ComponentRegistry::~ComponentRegistry()
{
    while (!owned_.empty()) owned_.pop_back();
}

ComponentFactory* ComponentRegistry::Find(std::string_view name) const
{
    const auto found = map_.find(std::string(name));
    return found == map_.end() ? nullptr : found->second;
}

void ComponentRegistry::Enter(ComponentFactory& factory)
{
    map_[factory.Name()] = &factory;
}

void ComponentRegistry::Erase(const char* name)
{
    map_.erase(name);
}

uint32_t CreateComponentType(ObjectType& type, const ComponentFactory& factory)
{
    const char* name = factory.Name();
    type.AddComponent(factory.Create(type), name);
    return type.ComponentCount() - 1;
}

}  // namespace Game
